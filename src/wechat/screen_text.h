#pragma once

#include "utils/text.h"

#include <string>
#include <string_view>
#include <vector>

// Small text tests the actions and the locator share when they read OCR lines.
namespace nivora::wechat {

using utils::contains;

// The marks WeChat draws before a chosen drop-down row.
inline bool is_check_mark(char32_t c) { return c == U'✓' || c == U'✔' || c == U'√'; }

// A drop-down line without its leading check marks and spaces.
inline std::string without_leading_marks(std::string_view text)
{
    const std::vector<char32_t> cps = utils::code_points(utils::trim(text));
    std::size_t i = 0;
    while (i < cps.size() && (is_check_mark(cps[i]) || utils::is_space(cps[i]))) {
        ++i;
    }
    return utils::to_utf8(std::vector<char32_t>(cps.begin() + static_cast<std::ptrdiff_t>(i), cps.end()));
}

}  // namespace nivora::wechat
