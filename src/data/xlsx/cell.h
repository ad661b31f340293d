#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace nivora::xlsx {

// A date-and-time value read from a cell with a date format. Time-only
// formats holding a value below one day give has_date == false.
struct DateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool has_date = true;

    bool operator==(const DateTime&) const = default;
};

// A cell value: empty, number, text, boolean or date-time. Error cells
// (#N/A, ...) read as their text.
using Cell = std::variant<std::monostate, double, std::string, bool, DateTime>;

inline bool is_empty(const Cell& c) { return std::holds_alternative<std::monostate>(c); }

// The text of a value as the tables read it: empty -> "", a number with the
// 15 significant digits Excel shows and no more, a whole one as integer digits
// (13800000001.0 -> "13800000001", 3.1010119560823098E+17 ->
// "310101195608231000"), TRUE/FALSE, a date-time as "YYYY-MM-DD HH:MM:SS" (a time alone
// as "HH:MM:SS"), text with Unicode white space trimmed at both ends.
std::string cell_text(const Cell& c);

// "YYYY-MM-DD HH:MM:SS" (".mmm" appended when there are milliseconds).
std::string format_date_time(const DateTime& dt);

// Excel serial numbers, 1900 system with its fake 1900-02-29, or 1904 system.
// Returns false when the serial is out of the range of dates (years 1..9999).
bool serial_to_date_time(double serial, bool date1904, DateTime& out);
double date_time_to_serial(const DateTime& dt, bool date1904);

// Column letters: 1 -> "A", 28 -> "AB". Column numbers are 1-based.
std::string column_name(std::size_t column);
// "B12" -> column 2, row 12. Returns false on anything else ("$B$12" too).
bool parse_cell_ref(std::string_view ref, std::size_t& column, std::size_t& row);
std::string cell_ref(std::size_t column, std::size_t row);

// Largest row and column a worksheet may have.
inline constexpr std::size_t MAX_ROWS = 1048576;
inline constexpr std::size_t MAX_COLUMNS = 16384;

}  // namespace nivora::xlsx
