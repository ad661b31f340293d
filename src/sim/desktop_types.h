#pragma once

#include "platform/desktop.h"

// The simulator stands in for the operating system: it speaks the Desktop
// interface's own types.
namespace nivora::sim {

using platform::ClipboardContent;
using platform::ClipboardItem;
using platform::Desktop;
using platform::DesktopError;
using platform::DpiAwareness;
using platform::FrameMetrics;
using platform::Image;
using platform::Key;
using platform::OsInfo;
using platform::Point;
using platform::Rect;
using platform::Rgb;
using platform::ScreenState;
using platform::Size;
using platform::VK_LBUTTON_CODE;
using platform::WindowId;

}  // namespace nivora::sim
