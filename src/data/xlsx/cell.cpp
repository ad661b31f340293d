#include "data/xlsx/cell.h"

#include "utils/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nivora::xlsx {

namespace {

// Excel keeps 15 significant digits and shows no more: an ID card number
// stored as a number is 310101195608231000 there, and the digits a double
// holds past the fifteenth (…0976) are not in the file's meaning.
std::string number_text(double v)
{
    if (!std::isfinite(v)) {
        return v != v ? "nan" : (v > 0 ? "inf" : "-inf");
    }
    if (v == 0) {
        return "0";
    }
    char buf[64];
    // d.dddddddddddddde±x: fifteen significant digits and an exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at)) {
        if (c != '.') {
            digits += c;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
    std::string out = v < 0 ? "-" : "";
    const auto n = static_cast<int>(digits.size());
    if (exponent < -4) {
        // Small fractions in scientific form, as before: 1e-05, 2.5e-07.
        out += digits.substr(0, 1);
        if (n > 1) {
            out += "." + digits.substr(1);
        }
        char tail[16];
        std::snprintf(tail, sizeof tail, "e-%02d", -exponent);
        return out + tail;
    }
    if (exponent < 0) {
        return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    if (exponent >= n - 1) {
        return out + digits + std::string(static_cast<std::size_t>(exponent - (n - 1)), '0');
    }
    const auto point = static_cast<std::size_t>(exponent + 1);
    return out + digits.substr(0, point) + "." + digits.substr(point);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

const long long EPOCH_1900 = days_from_civil(1899, 12, 30);
const long long EPOCH_1904 = days_from_civil(1904, 1, 1);

}  // namespace

std::string format_date_time(const DateTime& dt)
{
    char buf[64];
    int n = 0;
    if (dt.has_date) {
        n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour,
                          dt.minute, dt.second);
    } else {
        n = std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", dt.hour, dt.minute, dt.second);
    }
    std::string out(buf, static_cast<std::size_t>(n));
    if (dt.millisecond != 0) {
        std::snprintf(buf, sizeof buf, ".%03d", dt.millisecond);
        out += buf;
    }
    return out;
}

std::string cell_text(const Cell& c)
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(double v) const { return number_text(v); }
        std::string operator()(const std::string& s) const { return utils::trim(s); }
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(const DateTime& dt) const { return format_date_time(dt); }
    };
    return std::visit(Visitor{}, c);
}

bool serial_to_date_time(double serial, bool date1904, DateTime& out)
{
    // Years 1..9999 in either system; anything else is no date.
    if (!std::isfinite(serial) || serial < -693593 || serial > 2958466) {
        return false;
    }
    double whole = std::floor(serial);
    long long ms = std::llround((serial - whole) * 86400000.0);
    long long day = static_cast<long long>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        day += 1;
    }
    DateTime dt;
    dt.hour = static_cast<int>(ms / 3600000);
    dt.minute = static_cast<int>(ms / 60000 % 60);
    dt.second = static_cast<int>(ms / 1000 % 60);
    dt.millisecond = static_cast<int>(ms % 1000);
    if (serial >= 0 && day == 0) {
        // A time of day alone.
        dt.has_date = false;
        dt.year = dt.month = dt.day = 0;
        out = dt;
        return true;
    }
    long long base = date1904 ? EPOCH_1904 : EPOCH_1900;
    // The 1900 system counts a 1900-02-29 that never was: serials before it
    // are one day off from a plain count.
    if (!date1904 && serial > 0 && serial < 60) {
        day += 1;
    }
    civil_from_days(base + day, dt.year, dt.month, dt.day);
    out = dt;
    return true;
}

double date_time_to_serial(const DateTime& dt, bool date1904)
{
    double frac = (dt.hour * 3600000.0 + dt.minute * 60000.0 + dt.second * 1000.0 + dt.millisecond) / 86400000.0;
    if (!dt.has_date) {
        return frac;
    }
    long long days = days_from_civil(dt.year, static_cast<unsigned>(dt.month), static_cast<unsigned>(dt.day)) -
                     (date1904 ? EPOCH_1904 : EPOCH_1900);
    if (!date1904 && days > 0 && days <= 60) {
        days -= 1;
    }
    return static_cast<double>(days) + frac;
}

std::string column_name(std::size_t column)
{
    std::string out;
    while (column > 0) {
        const std::size_t rem = (column - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

bool parse_cell_ref(std::string_view ref, std::size_t& column, std::size_t& row)
{
    std::size_t i = 0;
    std::size_t col = 0;
    while (i < ref.size() && i < 3) {
        char ch = ref[i];
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
        if (ch < 'A' || ch > 'Z') {
            break;
        }
        col = col * 26 + static_cast<std::size_t>(ch - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size() || col > MAX_COLUMNS) {
        return false;
    }
    std::size_t r = 0;
    for (std::size_t j = i; j < ref.size(); ++j) {
        const char ch = ref[j];
        if (ch < '0' || ch > '9' || j - i >= 7) {
            return false;
        }
        r = r * 10 + static_cast<std::size_t>(ch - '0');
    }
    if (r == 0 || r > MAX_ROWS) {
        return false;
    }
    column = col;
    row = r;
    return true;
}

std::string cell_ref(std::size_t column, std::size_t row) { return column_name(column) + std::to_string(row); }

}  // namespace nivora::xlsx
