#pragma once

class QLabel;

// The footer's round button: how to use the program, and help with the
// environment self-check, the data and the logs folders.
namespace nivora::ui {

class RunControl;
class RunDialog;
class WindowContext;

inline constexpr const char* SELF_CHECK_HEADING = "遇到问题？先做一次环境自检";
inline constexpr const char* SELF_CHECK_TEXT =
    "自检会看看本机能不能正常操作微信：\n微信是否打开并登录、窗口能否找到、屏幕能否识别。\n"
    "结果写在 logs 文件夹的「自检结果.txt」里；\n联系客服时，把这个文件和当天的日志一起发过去。";

class HelpDialog {
public:
    HelpDialog(WindowContext& context, const RunControl& run) : context_(context), run_(run) {}

    // Shows the dialog, or raises the one already open.
    void show();
    RunDialog* dialog() const { return dialog_; }
    // The self-check's text, then its report; none while the dialog is closed.
    QLabel* check_text() const { return check_text_; }

private:
    WindowContext& context_;
    const RunControl& run_;
    RunDialog* dialog_ = nullptr;
    QLabel* check_text_ = nullptr;
};

}  // namespace nivora::ui
