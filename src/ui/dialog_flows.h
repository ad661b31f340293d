#pragma once

#include "ui/archive_flow.h"
#include "ui/help_dialog.h"
#include "ui/import_flow.h"
#include "ui/plus_help.h"
#include "ui/retry_flow.h"
#include "ui/temp_done.h"

// The main window's dialog flows, one object each.
namespace nivora::ui {

struct DialogFlows {
    DialogFlows(WindowContext& context, RunControl& run)
        : plus_help(context, run), retry(context, run), archive(context), imports(context, run), temp_done(context),
          help(context, run)
    {
    }

    PlusHelpFlow plus_help;
    RetryFlow retry;
    ArchiveFlow archive;
    ImportFlow imports;
    TempDoneNotice temp_done;
    HelpDialog help;
};

}  // namespace nivora::ui
