#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QVBoxLayout;
class QHBoxLayout;
class QPushButton;
class QLabel;

namespace nivora::platform {
class Desktop;
}

// The common form of the main window's dialogs: not modal, fixed size, kept
// above other windows; a heading, a body text, an optional hint and a bar of
// equal-width buttons.
namespace nivora::ui {

class RunDialog : public QDialog {
public:
    RunDialog(QWidget* parent, const QString& title, const QString& heading, const QString& body,
              const QString& hint = {});

    QPushButton* add_button(const QString& text, bool primary, int width, std::function<void()> on_click);
    // Space between the texts and the buttons, for extra content.
    QVBoxLayout* content() const { return content_; }
    QLabel* body_label() const { return body_; }
    // What the close box (and Esc) does; the dialog is then dismissed.
    void on_close_box(std::function<void()> fn) { close_box_ = std::move(fn); }
    // Closes without running the close-box action, and deletes itself later.
    void dismiss();
    // For a notice shown while the engine works WeChat: not kept above other
    // windows and shown without taking the focus, so it never covers WeChat
    // nor pulls the foreground away from it.
    void stay_behind_wechat();
    // Presses the button with this text; false when there is none (tests).
    bool press(const QString& text);
    QString heading_text() const;
    QString hint_text() const;

    // Fixed at w x h and shown centred over `window`.
    void show_centered_over(const QWidget& window, int w, int h);
    // Fixed at w x h and shown at the bottom right of the primary screen's work area.
    void show_bottom_right(int w, int h);
    // Shows it again where it was, unless it was dismissed.
    void bring_back();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // A dialog still waiting for the user comes back when its window does
    // (from the tray, or un-minimised): it was hidden or minimised with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* heading_ = nullptr;
    QLabel* body_ = nullptr;
    QLabel* hint_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    std::function<void()> close_box_;
    bool dismissed_ = false;
};

// A dialog height `h` capped to what the work area leaves at the window's scale.
int dialog_height_on_screen(const QWidget& window, platform::Desktop& system, int h, int margin = 80);

}  // namespace nivora::ui
