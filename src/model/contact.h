#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <tuple>

namespace nivora::model {

// Identifies a contact across tables: company, name and phone, trimmed.
using RowKey = std::tuple<std::string, std::string, std::string>;
RowKey make_row_key(std::string_view company, std::string_view name, std::string_view phone);

// One contact as every table holds it: the input table's five columns, which
// the temporary table, both ledgers and the record of an application under
// way carry too.
struct Contact {
    std::string company;
    std::string name;
    std::string phone;         // may hold several numbers
    std::string other_phones;  // may hold several numbers
    std::string remark;        // copied into the ledgers, never sent to WeChat

    // Other phones and remark are no part of the identity.
    RowKey key() const { return make_row_key(company, name, phone); }
    auto operator<=>(const Contact&) const = default;
};

}  // namespace nivora::model
