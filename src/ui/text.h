#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Text helpers every part of the window uses.
namespace nivora::ui {

// UTF-8 to a Qt string.
inline QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The parts with `sep` between them.
std::string join(const std::vector<std::string>& parts, const std::string& sep);

}  // namespace nivora::ui
