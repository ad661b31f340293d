#include "validate/surnames.h"

#include "utils/text.h"

#include <algorithm>
#include <vector>

namespace nivora::validate {

namespace {

// A short initializer list would zero-fill the tail of a fixed-size table.
template <typename T, std::size_t N> constexpr bool filled_and_distinct(const std::array<T, N>& table)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == T{}) {
            return false;
        }
        for (std::size_t j = i + 1; j < N; ++j) {
            if (table[i] == table[j]) {
                return false;
            }
        }
    }
    return true;
}

static_assert(filled_and_distinct(COMMON_SURNAMES));
static_assert(filled_and_distinct(COMPOUND_SURNAMES));
static_assert(filled_and_distinct(NON_NAME_WORDS));
static_assert(filled_and_distinct(NON_NAME_SUFFIXES));

}  // namespace

bool is_name_punct(char32_t cp) { return utils::is_space(cp) || utils::contains(NAME_PUNCT_CHARS, cp); }

bool is_chinese(std::string_view text)
{
    const auto cps = utils::code_points(text);
    return !cps.empty() &&
           std::all_of(cps.begin(), cps.end(), [](char32_t cp) { return cp >= 0x4E00 && cp <= 0x9FFF; });
}

bool is_common_surname(char32_t cp)
{
    return std::find(COMMON_SURNAMES.begin(), COMMON_SURNAMES.end(), cp) != COMMON_SURNAMES.end();
}

std::string extract_surname(std::string_view name)
{
    std::vector<char32_t> cps = utils::code_points(name);
    std::erase_if(cps, is_name_punct);
    const std::string text = utils::to_utf8(cps);

    auto listed = [](const auto& table, std::string_view s) {
        return std::find(table.begin(), table.end(), s) != table.end();
    };
    if (!is_chinese(text) || listed(NON_NAME_WORDS, text)) {
        return {};
    }
    // Only Chinese characters are left, so byte-wise ends/starts are exact.
    if (cps.size() >= 2 && std::any_of(NON_NAME_SUFFIXES.begin(), NON_NAME_SUFFIXES.end(),
                                       [&](std::string_view suffix) { return text.ends_with(suffix); })) {
        return {};
    }
    if (cps.size() <= 3 && std::any_of(FAMILIAR_PREFIXES.begin(), FAMILIAR_PREFIXES.end(),
                                       [&](std::string_view prefix) { return text.starts_with(prefix); })) {
        return {};
    }
    if (cps.size() >= 2) {
        std::string first_two = utils::to_utf8(std::vector<char32_t>(cps.begin(), cps.begin() + 2));
        if (listed(COMPOUND_SURNAMES, first_two)) {
            return first_two;
        }
    }
    return is_common_surname(cps.front()) ? utils::to_utf8(cps.front()) : std::string();
}

}  // namespace nivora::validate
