#pragma once

// The notice that the temporary table's rows are done, with their counts.
namespace nivora::ui {

class RunDialog;
class WindowContext;

class TempDoneNotice {
public:
    explicit TempDoneNotice(WindowContext& context) : context_(context) {}

    // Shows the counts, replacing an earlier notice; nothing when `total` is 0.
    void show(long long total, long long success, long long failed);
    RunDialog* dialog() const { return dialog_; }

private:
    WindowContext& context_;
    RunDialog* dialog_ = nullptr;
};

}  // namespace nivora::ui
