#pragma once

// The footer's round button: help with the environment self-check and the
// logs folder.
namespace nivora::ui {

class RunControl;
class RunDialog;
class WindowContext;

class HelpDialog {
public:
    HelpDialog(WindowContext& context, const RunControl& run) : context_(context), run_(run) {}

    // Shows the dialog, or raises the one already open.
    void show();
    RunDialog* dialog() const { return dialog_; }

private:
    WindowContext& context_;
    const RunControl& run_;
    RunDialog* dialog_ = nullptr;
};

}  // namespace nivora::ui
