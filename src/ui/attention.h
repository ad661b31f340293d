#pragma once

#include "core/events.h"

#include <QString>

#include <memory>
#include <optional>

class QSystemTrayIcon;
class QWidget;

// Telling the user that the batch needs them or has ended while they work in
// other programs: a notification from the tray icon and a flashing taskbar
// button. Neither takes the focus or covers WeChat.
namespace nivora::ui {

struct Notice {
    QString title;
    QString line;  // the reason, one line
};

// What to tell for an engine event; none when the event needs nobody.
std::optional<Notice> notice_for(const core::Event& event);

class Attention {
public:
    explicit Attention(QWidget& window);
    ~Attention();

    void notify(const Notice& notice);
    // Whether the window can live in the tray when minimised.
    bool has_tray() const { return tray_ != nullptr; }
    // Shows, raises and activates the window (from the tray or a notification).
    void bring_forward();
    const std::optional<Notice>& last() const { return last_; }

private:
    QWidget& window_;
    QSystemTrayIcon* tray_ = nullptr;
    std::optional<Notice> last_;
};

}  // namespace nivora::ui
