#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The JSON conventions of every file the program keeps: UTF-8 read with or
// without a byte-order mark, written with two-space indentation, non-ASCII as
// it is, keys in a fixed order, no line feed after the closing brace.
namespace nivora::utils {

using Json = nlohmann::ordered_json;

// Parses a file's text; nothing when it is not valid UTF-8 or not JSON.
std::optional<Json> parse_json_text(std::string_view text);
std::string dump_json(const Json& value);
// A JSON object read from a file; nothing when the file is missing, cannot be
// read, or is not a JSON object.
std::optional<Json> read_json_object(const std::filesystem::path& path);

// How loosely typed settings are read: false, null, 0, 0.0, "" , [] and {}
// are false; every other value, any non-empty text included, is true.
bool truthy(const Json& v);

// A whole number from an integer, a number with a fraction (cut toward zero),
// a boolean (1/0) or a text holding an optionally signed decimal integer with
// blanks around it. Nothing for anything else. Values beyond the range of
// long long saturate, which the callers' clamps then pull into range.
std::optional<long long> whole_number(const Json& v);

// A value turned into text: a text as it is, anything else in its JSON form.
std::string json_text(const Json& v);

}  // namespace nivora::utils
