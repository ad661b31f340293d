#include "validate/rules.h"

#include "utils/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nivora::validate {

namespace {

using CodePoints = std::vector<char32_t>;

// Longest text a loose chunk may compact to and still count as one entry;
// above it the chunk is taken to hold several numbers separated by blanks.
constexpr std::size_t LOOSE_SINGLE_MAX = 20;

// The non-empty pieces between runs of characters for which `is_sep` holds.
template <typename Pred> std::vector<CodePoints> split_runs(const CodePoints& cps, Pred is_sep)
{
    std::vector<CodePoints> out;
    CodePoints cur;
    for (char32_t cp : cps) {
        if (is_sep(cp)) {
            if (!cur.empty()) {
                out.push_back(std::move(cur));
                cur.clear();
            }
        } else {
            cur.push_back(cp);
        }
    }
    if (!cur.empty()) {
        out.push_back(std::move(cur));
    }
    return out;
}

CodePoints without_strip_chars(const CodePoints& cps)
{
    CodePoints out;
    out.reserve(cps.size());
    std::copy_if(cps.begin(), cps.end(), std::back_inserter(out), [](char32_t cp) { return !is_strip_char(cp); });
    return out;
}

bool starts_with(const CodePoints& cps, std::u32string_view prefix)
{
    return cps.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), cps.begin());
}

void add_unique(std::vector<std::string>& list, std::string item)
{
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(std::move(item));
    }
}

std::vector<std::string> minus(std::vector<std::string> list, const std::vector<std::string>& taken)
{
    std::erase_if(list, [&](const std::string& p) { return std::find(taken.begin(), taken.end(), p) != taken.end(); });
    return list;
}

std::string double_text(double v)
{
    char buf[400];
    std::to_chars_result res{};
    if (std::isfinite(v) && v == std::trunc(v)) {
        // A number cell read as a float: 13800000001.0 means 13800000001.
        if (std::fabs(v) < 9.0e18) {
            return std::to_string(static_cast<long long>(v));
        }
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    } else {
        res = std::to_chars(buf, buf + sizeof buf, v);
    }
    return res.ec == std::errc{} ? std::string(buf, res.ptr) : std::string();
}

// Most characters a run of blank-separated pieces may compact to while it is
// still tried as one number: "0086" and eleven digits.
constexpr std::size_t GROUP_MAX = 15;

// The numbers of one part between strong separators. The part as a whole
// first, so that 138 0000 0001 is not cut at its spaces; otherwise runs of
// consecutive blank-separated pieces, the shortest run that makes a number
// winning, so that "+86 138 0000 0001 139 0000 0002" gives both numbers.
std::vector<std::string> phones_in_part(const CodePoints& part)
{
    if (auto whole = normalize_phone(utils::to_utf8(part))) {
        return {std::move(*whole)};
    }
    const std::vector<CodePoints> pieces = split_runs(part, utils::is_space);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < pieces.size()) {
        CodePoints joined;
        std::optional<std::size_t> end;
        for (std::size_t i = start; i < pieces.size(); ++i) {
            const CodePoints compact = without_strip_chars(pieces[i]);
            joined.insert(joined.end(), compact.begin(), compact.end());
            if (joined.size() > GROUP_MAX) {
                break;
            }
            if (auto phone = normalize_phone(utils::to_utf8(joined))) {
                out.push_back(std::move(*phone));
                end = i;
                break;
            }
        }
        start = end ? *end + 1 : start + 1;
    }
    return out;
}

bool is_numeric(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_strong_split_char(char32_t cp) { return utils::contains(STRONG_SPLIT_CHARS, cp); }

bool is_strip_char(char32_t cp) { return utils::is_space(cp) || utils::contains(STRIP_CHARS, cp); }

std::string cell_text(const PhoneCell& raw)
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(long long v) const { return std::to_string(v); }
        std::string operator()(double v) const { return double_text(v); }
        std::string operator()(bool v) const { return v ? "TRUE" : "FALSE"; }
    };
    return std::visit(Visitor{}, raw);
}

std::optional<std::string> normalize_phone(const PhoneCell& raw) { return normalize_phone(cell_text(raw)); }

std::optional<std::string> normalize_phone(std::string_view raw)
{
    CodePoints s = without_strip_chars(utils::code_points(utils::nfkc(raw)));

    // Country prefix: only the first rule that matches applies.
    if (starts_with(s, U"+86")) {
        s.erase(s.begin(), s.begin() + 3);
    } else if (starts_with(s, U"86") && s.size() == 13) {
        s.erase(s.begin(), s.begin() + 2);
    } else if (starts_with(s, U"0086")) {
        s.erase(s.begin(), s.begin() + 4);
    }
    std::erase(s, U'+');

    // ASCII digits only: other scripts' digits survive NFKC and are no number
    // WeChat's search would take.
    if (s.size() != 11 || s.front() != U'1' || !std::all_of(s.begin(), s.end(), utils::is_decimal_digit_ascii)) {
        return std::nullopt;
    }
    return utils::to_utf8(s);
}

std::vector<std::string> split_phones(const PhoneCell& raw) { return split_phones(cell_text(raw)); }

std::vector<std::string> split_phones(std::string_view raw)
{
    // Strong separators never occur inside one number, so each part between
    // them is judged on its own: 138 0000 0001，139 0000 0002 holds two
    // numbers even though each is grouped by spaces.
    std::vector<std::string> out;
    for (const CodePoints& part : split_runs(utils::code_points(raw), is_strong_split_char)) {
        for (std::string& phone : phones_in_part(part)) {
            add_unique(out, std::move(phone));
        }
    }
    return out;
}

std::vector<std::string> loose_list(std::string_view raw)
{
    std::vector<std::string> out;
    for (const CodePoints& chunk : split_runs(utils::code_points(raw), is_strong_split_char)) {
        const CodePoints compact = without_strip_chars(chunk);
        if (compact.empty()) {
            continue;
        }
        if (compact.size() <= LOOSE_SINGLE_MAX) {
            add_unique(out, utils::to_utf8(compact));
            continue;
        }
        for (const CodePoints& piece : split_runs(chunk, utils::is_space)) {
            add_unique(out, utils::to_utf8(without_strip_chars(piece)));
        }
    }
    return out;
}

std::optional<std::string> PhonePlan::main() const
{
    if (mains.empty()) {
        return std::nullopt;
    }
    return mains.front();
}

std::vector<std::string> PhonePlan::all() const
{
    std::vector<std::string> out = mains;
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

PhonePlan plan_phones(std::string_view phone, std::string_view other_phones, bool enabled)
{
    PhonePlan plan;
    if (enabled) {
        plan.mains = split_phones(phone);
        plan.others = minus(split_phones(other_phones), plan.mains);
    } else {
        plan.mains = loose_list(phone);
        plan.others = minus(loose_list(other_phones), plan.mains);
    }
    return plan;
}

PhonePlan plan_phones(const model::Row& row, bool enabled) { return plan_phones(row.phone, row.other_phones, enabled); }

std::optional<std::string> DuplicateChecker::claim(const std::vector<std::string>& phones)
{
    for (const std::string& p : phones) {
        if (!p.empty() && used.insert(p).second) {
            return p;
        }
    }
    return std::nullopt;
}

bool DuplicateChecker::all_used(const std::vector<std::string>& phones) const
{
    return !phones.empty() && std::all_of(phones.begin(), phones.end(),
                                          [&](const std::string& p) { return p.empty() || used.contains(p); });
}

namespace detail {

std::string fill_template(std::string_view tmpl, const TemplateValues& values)
{
    std::string out;
    bool last_numeric = false;
    std::size_t pos = 0;
    auto literal = [&](std::string_view text) {
        if (!text.empty()) {
            out += text;
            last_numeric = false;
        }
    };
    // Braces are ASCII, so scanning bytes is safe in UTF-8.
    std::size_t open = tmpl.find('{');
    while (open != std::string_view::npos) {
        const std::size_t close = tmpl.find_first_of("{}", open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        if (tmpl[close] == '{' || close == open + 1) {
            // "{{" or "{}": no placeholder starts here.
            open = tmpl[close] == '{' ? close : tmpl.find('{', close + 1);
            continue;
        }
        literal(tmpl.substr(pos, open - pos));
        const std::string_view name = tmpl.substr(open + 1, close - open - 1);
        if (auto it = values.find(name); it != values.end()) {
            const std::string& value = it->second;
            if (!value.empty()) {
                const bool numeric = is_numeric(value);
                if (numeric && last_numeric) {
                    out += '-';
                }
                out += value;
                last_numeric = numeric;
            }
        } else {
            literal(tmpl.substr(open, close - open + 1));
        }
        pos = close + 1;
        open = tmpl.find('{', pos);
    }
    literal(tmpl.substr(pos));
    return utils::trim(out);
}

}  // namespace detail

std::string build_remark(std::string_view raw_tmpl, std::string_view raw_name, std::string_view raw_phone,
                         std::string_view raw_company, const std::optional<std::string>& date, int max_len,
                         const utils::Clock& clock)
{
    const std::size_t limit = max_len > 0 ? static_cast<std::size_t>(max_len) : 0;
    // Cells carry line breaks and direction overrides that WeChat would keep
    // in the contact's name; none of them belongs in a remark.
    const std::string tmpl = utils::without_controls(raw_tmpl);
    const std::string name = utils::without_controls(raw_name);
    const std::string phone = utils::without_controls(raw_phone);
    const std::string company = utils::without_controls(raw_company);

    const std::string day_text = date ? *date : utils::format_date_compact(clock.now());
    const CodePoints d = utils::code_points(day_text);
    auto part = [&](std::size_t from, std::size_t to) {
        from = std::min(from, d.size());
        to = std::min(to, d.size());
        return utils::to_utf8(
            CodePoints(d.begin() + static_cast<std::ptrdiff_t>(from), d.begin() + static_cast<std::ptrdiff_t>(to)));
    };
    std::string month = part(4, 6);
    if (is_numeric(month)) {
        // "{月}" has no leading zero: 03 -> 3.
        month = std::to_string(std::stoi(month));
    }

    const bool uses_date = utils::contains(tmpl, "{当天日期}") || utils::contains(tmpl, "{年}") ||
                           utils::contains(tmpl, "{月}") || utils::contains(tmpl, "{日}");
    auto fill = [&](std::string_view company_value, bool with_date) {
        TemplateValues values{{std::string(PH_NAME), name},
                              {std::string(PH_PHONE), phone},
                              {std::string(PH_COMPANY), std::string(company_value)}};
        values[std::string(PH_DATE)] = with_date ? day_text : std::string();
        values[std::string(PH_YEAR)] = with_date ? part(0, 4) : std::string();
        values[std::string(PH_MONTH)] = with_date ? month : std::string();
        values[std::string(PH_DAY)] = with_date ? part(6, 8) : std::string();
        return detail::fill_template(tmpl, values);
    };
    auto fits = [&](const std::string& text) { return utils::length(text) <= limit; };

    const std::string full = fill(company, true);
    if (fits(full)) {
        return full;
    }

    // Cut the company to the room left beside everything else. An all-digit
    // cut between two numeric neighbours gains a hyphen the room did not
    // count, so shorten it further rather than exceed the limit.
    if (!company.empty() && utils::contains(tmpl, "{公司}")) {
        const std::size_t base = utils::length(fill({}, true));
        if (base < limit) {
            for (std::size_t n = std::min(limit - base, utils::length(company)); n > 0; --n) {
                std::string remark = fill(utils::take_graphemes(company, n), true);
                if (fits(remark)) {
                    return remark;
                }
            }
        }
    }

    if (uses_date) {
        const std::string undated = fill(company, false);
        return fits(undated) ? undated : utils::take_graphemes(undated, limit);
    }
    return utils::take_graphemes(full, limit);
}

std::optional<std::size_t> match_area(const std::vector<char32_t>& cps, std::size_t from)
{
    constexpr std::u32string_view area_ends = U"市區区";
    for (std::size_t n = 0; from + n < cps.size() && n <= 6; ++n) {
        const char32_t cp = cps[from + n];
        if (n >= 2 && utils::contains(area_ends, cp)) {
            return from + n;
        }
        if (cp < 0x4E00 || cp > 0x9FA5) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string short_company(std::string_view company)
{
    std::string text = utils::trim(company);
    for (std::string_view suffix : ORG_SUFFIXES) {
        if (text.ends_with(suffix) && text.size() > suffix.size()) {
            text.resize(text.size() - suffix.size());
            break;
        }
    }

    // The second place name follows the first (深圳市南山区); it is looked
    // for after it, so that in 上海市市北区 the district keeps its 市.
    CodePoints cps = utils::code_points(text);
    std::size_t from = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const auto at = match_area(cps, from);
        if (!at || *at + 1 >= cps.size() ||
            std::find(AREA_STOP_CHARS.begin(), AREA_STOP_CHARS.end(), cps[*at + 1]) != AREA_STOP_CHARS.end()) {
            break;
        }
        cps.erase(cps.begin() + static_cast<std::ptrdiff_t>(*at));
        from = *at;
    }
    return utils::to_utf8(cps);
}

}  // namespace nivora::validate
