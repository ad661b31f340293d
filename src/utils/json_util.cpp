#include "utils/json_util.h"

#include "utils/atomic_file.h"
#include "utils/text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace nivora::utils {

std::optional<Json> parse_json_text(std::string_view text)
{
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.starts_with(BOM)) {
        text.remove_prefix(BOM.size());
    }
    if (!is_valid_utf8(text)) {
        return std::nullopt;
    }
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<Json> read_json_object(const std::filesystem::path& path)
{
    std::optional<Json> parsed;
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            return std::nullopt;
        }
        parsed = parse_json_text(read_file(path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return parsed;
}

std::string dump_json(const Json& value)
{
    return value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

bool truthy(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<long long>() != 0;
    case Json::value_t::number_unsigned: return v.get<unsigned long long>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !v.empty();
    default: return true;
    }
}

namespace {

constexpr long long LL_MAX = std::numeric_limits<long long>::max();
constexpr long long LL_MIN = std::numeric_limits<long long>::min();

std::optional<long long> parse_decimal(std::string_view raw)
{
    const std::string s = trim(raw);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size()) {
        return std::nullopt;
    }
    long long value = 0;
    bool saturated = false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return std::nullopt;
        }
        const int d = s[i] - '0';
        if (!saturated && value > (LL_MAX - d) / 10) {
            saturated = true;
        }
        if (!saturated) {
            value = value * 10 + d;
        }
    }
    if (saturated) {
        return negative ? LL_MIN : LL_MAX;
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<long long> whole_number(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::boolean: return v.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer: return v.get<long long>();
    case Json::value_t::number_unsigned: {
        const auto u = v.get<unsigned long long>();
        return u > static_cast<unsigned long long>(LL_MAX) ? LL_MAX : static_cast<long long>(u);
    }
    case Json::value_t::number_float: {
        const double d = v.get<double>();
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        const double t = std::trunc(d);
        if (t >= 9.2e18) {
            return LL_MAX;
        }
        if (t <= -9.2e18) {
            return LL_MIN;
        }
        return static_cast<long long>(t);
    }
    case Json::value_t::string: return parse_decimal(v.get_ref<const std::string&>());
    default: return std::nullopt;
    }
}

std::string json_text(const Json& v)
{
    if (v.is_string()) {
        return v.get<std::string>();
    }
    return dump_json(v);
}

}  // namespace nivora::utils
