#pragma once

#include <QString>

#include <string_view>

// Text helpers every part of the window uses.
namespace nivora::ui {

// UTF-8 to a Qt string.
inline QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace nivora::ui
