#include "ui/attention.h"

#include "core/run_words.h"
#include "ui/text.h"
#include "ui/theme.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace nivora::ui {

namespace {

QString one_line(QString text)
{
    text.replace('\n', ' ').replace('\r', ' ');
    text = text.simplified();
    constexpr int MAX_CHARS = 90;
    return text.size() > MAX_CHARS ? text.left(MAX_CHARS - 1) + "…" : text;
}

// The window's icon, or a plain mark when the program has none.
QIcon tray_icon(const QWidget& window)
{
    if (!window.windowIcon().isNull()) {
        return window.windowIcon();
    }
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(theme::PRIMARY));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    p.setPen(QColor(theme::WHITE));
    QFont f = theme::font({40, true});
    p.setFont(f);
    p.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, "N");
    return QIcon(pixmap);
}

}  // namespace

std::optional<Notice> notice_for(const core::Event& event)
{
    return std::visit(
        core::overloaded{
            [](const core::Paused& x) -> std::optional<Notice> {
                // A pause the user asked for (a button, closing, declining the "+" help) needs no notice.
                // Nor does one that ends by itself (a locked screen, the person at the PC).
                if (core::asked_by_user(x.reason.cause) || core::resumes_by_itself(x.reason.cause)) {
                    return std::nullopt;
                }
                return Notice{"Nivora 已暂停，需要你处理", one_line(to_qstring(core::pause_words(x.reason)))};
            },
            [](const core::NeedPlus&) -> std::optional<Notice> {
                return Notice{"Nivora 需要你帮一下", "没认出微信的「+」，请在微信里点一下「+」"};
            },
            [](const core::Finished& x) -> std::optional<Notice> {
                // An end in a pause was told by its pause; nothing run, nothing to tell.
                if (x.end == core::BatchEnd::PAUSED || x.end == core::BatchEnd::NOTHING_TO_DO) {
                    return std::nullopt;
                }
                return Notice{
                    "Nivora 本轮结束",
                    one_line(QString("今日成功 %1 个。%2").arg(x.today.success).arg(to_qstring(core::end_words(x))))};
            },
            [](const core::EngineError& x) -> std::optional<Notice> {
                return Notice{"Nivora 出错停下了", one_line(QString::fromStdString("出错：" + x.message))};
            },
            [](const auto&) -> std::optional<Notice> { return std::nullopt; },
        },
        event);
}

Attention::Attention(QWidget& window) : window_(window)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    tray_ = new QSystemTrayIcon(tray_icon(window_), &window_);
    tray_->setToolTip("Nivora");
    auto* menu = new QMenu(&window_);
    QObject::connect(menu->addAction("显示主窗口"), &QAction::triggered, &window_, [this] { bring_forward(); });
    QObject::connect(menu->addAction("退出"), &QAction::triggered, &window_, [this] {
        bring_forward();
        window_.close();
    });
    tray_->setContextMenu(menu);
    QObject::connect(tray_, &QSystemTrayIcon::activated, &window_, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
            bring_forward();
        }
    });
    QObject::connect(tray_, &QSystemTrayIcon::messageClicked, &window_, [this] { bring_forward(); });
    tray_->show();
}

Attention::~Attention() = default;

void Attention::notify(const Notice& notice)
{
    last_ = notice;
    if (tray_ != nullptr) {
        // The system places it by the tray; it takes no focus.
        constexpr int SHOW_MS = 8000;
        tray_->showMessage(notice.title, notice.line, QSystemTrayIcon::Information, SHOW_MS);
    }
    // Flashes the taskbar button until the window is activated.
    QApplication::alert(&window_, 0);
}

void Attention::bring_forward()
{
    if (window_.isMinimized() || window_.isHidden()) {
        window_.showNormal();
    }
    window_.raise();
    window_.activateWindow();
}

}  // namespace nivora::ui
