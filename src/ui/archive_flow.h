#pragma once

// The output ledger grows with every run: at start-up, when no batch is
// unfinished and the ledger holds many or old rows, its old rows are moved to
// the history tables, automatically once the user has agreed, else after
// asking (at most once in seven days).
namespace nivora::ui {

class RunDialog;
class WindowContext;

class ArchiveFlow {
public:
    explicit ArchiveFlow(WindowContext& context) : context_(context) {}

    // Archives or offers to, when the output ledger calls for it.
    void check_output_ledger();
    // The offer for a ledger of `count` rows, unless one is open.
    void offer(int count);
    RunDialog* dialog() const { return dialog_; }

private:
    void archive(bool automatic);

    WindowContext& context_;
    RunDialog* dialog_ = nullptr;
};

}  // namespace nivora::ui
