#pragma once

#include "platform/os/folder_lock.h"

namespace nivora::platform {
class Desktop;
}

namespace nivora::app {

// A second window start brings the first one forward: false when the
// holder has no window (a command-line batch) or it is gone.
bool bring_forward(platform::Desktop& desktop, const platform::LockHolder& holder);

}  // namespace nivora::app
