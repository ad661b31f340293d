#pragma once

#include "model/row.h"

namespace nivora::data {

// Today's applications as the ledger and the batch count them: successes
// (sent or already friends) for the status panel, sends for the daily limit.
struct DailyCount {
    int success = 0;
    int sent = 0;

    void add(model::Status state)
    {
        ++success;
        if (state == model::Status::SUCCESS_SENT) {
            ++sent;
        }
    }
    // A limit of 0 means none.
    bool reached(int limit) const { return limit > 0 && sent >= limit; }
    // Contacts found to be friends already: successes that sent nothing.
    int friends() const { return success - sent; }
    bool operator==(const DailyCount&) const = default;
};

}  // namespace nivora::data
