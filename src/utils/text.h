#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 helpers. Everything that counts, cuts or classifies characters goes
// through here, never through byte indexes or std::regex on UTF-8.
namespace nivora::utils {

bool is_valid_utf8(std::string_view s);

// Code points of s; invalid bytes decode as U+FFFD so that a damaged cell
// never throws.
std::vector<char32_t> code_points(std::string_view s);
std::string to_utf8(char32_t cp);
std::string to_utf8(const std::vector<char32_t>& cps);

// Number of code points.
std::size_t length(std::string_view s);
// The first n code points.
std::string take(std::string_view s, std::size_t n);
// The first n code points at most, cut only between grapheme clusters, so
// that an emoji, a ZWJ sequence or a letter with its accents stays whole.
std::string take_graphemes(std::string_view s, std::size_t n);
// s without control characters and invisible format characters (direction
// overrides such as U+202E, zero-width spaces, the byte-order mark); the
// joiners that emoji and some scripts need stay.
std::string without_controls(std::string_view s);

// Unicode white space (the White_Space property, as str.isspace counts it).
bool is_space(char32_t cp);
// The value of a hexadecimal digit, or -1 for any other character.
int hex_digit_value(char c);
bool is_decimal_digit_ascii(char32_t cp);

std::string trim(std::string_view s);
// s without any Unicode white space.
std::string without_spaces(std::string_view s);

// Unicode compatibility normalisation: full-width digits and signs, the
// ideographic space and the like become their ASCII forms.
std::string nfkc(std::string_view s);

// A-Z to a-z, other bytes unchanged: file and part names, which Windows and
// zip readers compare without ASCII case.
std::string ascii_lower(std::string_view s);

bool contains(std::string_view s, std::string_view part);
// Whether the code point is one of those in the set.
bool contains(std::u32string_view set, char32_t cp);
bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);

// The parts with sep between each two.
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string join(const std::vector<std::string_view>& parts, std::string_view sep);

}  // namespace nivora::utils
