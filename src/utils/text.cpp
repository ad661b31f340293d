#include "utils/text.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace nivora::utils {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

const auto* bytes(std::string_view s) { return reinterpret_cast<const utf8proc_uint8_t*>(s.data()); }

}  // namespace

bool is_valid_utf8(std::string_view s)
{
    const auto* p = bytes(s);
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0 || cp < 0) {
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

std::vector<char32_t> code_points(std::string_view s)
{
    std::vector<char32_t> out;
    out.reserve(s.size());
    const auto* p = bytes(s);
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0 || cp < 0) {
            out.push_back(REPLACEMENT);
            n = 1;
        } else {
            out.push_back(static_cast<char32_t>(cp));
        }
        p += n;
        left -= n;
    }
    return out;
}

std::string to_utf8(char32_t cp)
{
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
    if (n <= 0) {
        return to_utf8(REPLACEMENT);
    }
    return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string to_utf8(const std::vector<char32_t>& cps)
{
    std::string out;
    out.reserve(cps.size() * 3);
    for (char32_t cp : cps) {
        out += to_utf8(cp);
    }
    return out;
}

std::size_t length(std::string_view s) { return code_points(s).size(); }

std::string take(std::string_view s, std::size_t n)
{
    const auto cps = code_points(s);
    if (cps.size() <= n) {
        return std::string(s);
    }
    return to_utf8(std::vector<char32_t>(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(n)));
}

std::string take_graphemes(std::string_view s, std::size_t n)
{
    const auto cps = code_points(s);
    if (cps.size() <= n) {
        return std::string(s);
    }
    // The last cluster boundary at or before n code points.
    std::size_t cut = 0;
    utf8proc_int32_t state = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(cps[i - 1]),
                                             static_cast<utf8proc_int32_t>(cps[i]), &state)) {
            cut = i;
        }
    }
    return to_utf8(std::vector<char32_t>(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(cut)));
}

std::string without_controls(std::string_view s)
{
    std::vector<char32_t> kept;
    for (char32_t cp : code_points(s)) {
        const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
        // ZWNJ, ZWJ and the emoji tag characters are format characters that
        // belong to the text they join.
        const bool joiner = cp == 0x200C || cp == 0x200D || (cp >= 0xE0020 && cp <= 0xE007F);
        if (category == UTF8PROC_CATEGORY_CC || (category == UTF8PROC_CATEGORY_CF && !joiner)) {
            continue;
        }
        kept.push_back(cp);
    }
    return to_utf8(kept);
}

bool is_space(char32_t cp)
{
    // The White_Space property; utf8proc's categories alone miss the
    // control-range blanks (tab, line feed, ...).
    switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool is_decimal_digit_ascii(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

std::string trim(std::string_view s)
{
    const auto cps = code_points(s);
    std::size_t b = 0;
    std::size_t e = cps.size();
    while (b < e && is_space(cps[b])) {
        ++b;
    }
    while (e > b && is_space(cps[e - 1])) {
        --e;
    }
    if (b == 0 && e == cps.size() && is_valid_utf8(s)) {
        return std::string(s);
    }
    return to_utf8(std::vector<char32_t>(cps.begin() + static_cast<std::ptrdiff_t>(b),
                                         cps.begin() + static_cast<std::ptrdiff_t>(e)));
}

std::string without_spaces(std::string_view s)
{
    std::vector<char32_t> kept;
    for (char32_t cp : code_points(s)) {
        if (!is_space(cp)) {
            kept.push_back(cp);
        }
    }
    return to_utf8(kept);
}

std::string nfkc(std::string_view s)
{
    std::string valid = is_valid_utf8(s) ? std::string(s) : to_utf8(code_points(s));
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(valid.data()), static_cast<utf8proc_ssize_t>(valid.size()), &out,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
    if (n < 0 || out == nullptr) {
        std::free(out);
        return valid;
    }
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> holder(out, &std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

std::string ascii_lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
bool contains(std::u32string_view set, char32_t cp) { return set.find(cp) != std::u32string_view::npos; }
bool starts_with(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

namespace {

template <typename Text> std::string join_texts(const std::vector<Text>& parts, std::string_view sep)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += sep;
        }
        out += parts[i];
    }
    return out;
}

}  // namespace

std::string join(const std::vector<std::string>& parts, std::string_view sep) { return join_texts(parts, sep); }
std::string join(const std::vector<std::string_view>& parts, std::string_view sep) { return join_texts(parts, sep); }

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace nivora::utils
