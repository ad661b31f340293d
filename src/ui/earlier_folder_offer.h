#pragma once

#include <filesystem>

namespace nivora::ui {

class Prompter;

// At the first start of a program folder, an earlier version's folder beside
// it (or the installed one) with ledger rows is offered for take-over, so
// that numbers already applied to are not applied to again. Says what it did.
void offer_earlier_folder(const std::filesystem::path& root, Prompter& prompter);

}  // namespace nivora::ui
