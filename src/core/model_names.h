#pragma once

#include "model/checkpoint.h"
#include "model/row.h"

// The engine speaks of rows, their statuses and the checkpoint by their short
// names; they live in the model layer below.
namespace nivora::core {

using model::ALL_STATUSES;
using model::applied_to;
using model::BatchStatus;
using model::Checkpoint;
using model::consumed;
using model::Contact;
using model::FAIL_STATES;
using model::is_failure;
using model::is_skip;
using model::is_success;
using model::label;
using model::load;
using model::make_row_key;
using model::may_have_been_sent;
using model::new_batch;
using model::Row;
using model::RowKey;
using model::save;
using model::SKIP_STATES;
using model::Status;
using model::status_from_label;
using model::SUCCESS_STATES;

}  // namespace nivora::core
