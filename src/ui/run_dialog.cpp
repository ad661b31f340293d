#include "ui/run_dialog.h"

#include "platform/desktop.h"
#include "ui/fit.h"
#include "ui/theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nivora::ui {

RunDialog::RunDialog(QWidget* parent, const QString& title, const QString& heading, const QString& body,
                     const QString& hint)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    heading_ = new QLabel(heading);
    heading_->setFont(theme::font(theme::HEADING));
    heading_->setStyleSheet(QString("color: %1;").arg(theme::TEXT));
    column->addWidget(heading_);
    body_ = new QLabel(body);
    body_->setFont(theme::font(theme::BODY));
    body_->setWordWrap(true);
    body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body_->setStyleSheet(QString("color: %1;").arg(theme::TEXT));
    body_->setVisible(!body.isEmpty());
    column->addWidget(body_);
    hint_ = new QLabel(hint);
    hint_->setFont(theme::font(theme::HINT));
    hint_->setWordWrap(true);
    hint_->setStyleSheet(QString("color: %1;").arg(theme::TEXT_HINT));
    hint_->setVisible(!hint.isEmpty());
    column->addWidget(hint_);
    content_ = new QVBoxLayout;
    content_->setSpacing(8);
    column->addLayout(content_, 1);
    column->addStretch(0);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(10);
    buttons_->addStretch(1);
    column->addLayout(buttons_);
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
}

QPushButton* RunDialog::add_button(const QString& text, bool primary, int width, std::function<void()> on_click)
{
    auto* b = new QPushButton(text, this);
    b->setFixedSize(width, 32);
    b->setFont(theme::font(theme::BODY));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    theme::set_role(b, primary ? theme::ROLE_PRIMARY : theme::ROLE_SECONDARY);
    connect(b, &QPushButton::clicked, this, [fn = std::move(on_click)] {
        if (fn) {
            fn();
        }
    });
    buttons_->addWidget(b);
    return b;
}

void RunDialog::dismiss()
{
    if (dismissed_) {
        return;
    }
    dismissed_ = true;
    hide();
    deleteLater();
}

bool RunDialog::press(const QString& text)
{
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text) {
            b->click();
            return true;
        }
    }
    return false;
}

QString RunDialog::heading_text() const { return heading_->text(); }
QString RunDialog::hint_text() const { return hint_->text(); }

void RunDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!dismissed_) {
        auto fn = close_box_;
        if (fn) {
            fn();
        }
        dismiss();
    }
}

void RunDialog::reject() { close(); }

bool RunDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Show) {
        bring_back();
    }
    return QDialog::eventFilter(watched, event);
}

void RunDialog::bring_back()
{
    if (dismissed_) {
        return;
    }
    if (isMinimized()) {
        showNormal();
    } else if (isHidden()) {
        show();
    }
    if (!testAttribute(Qt::WA_ShowWithoutActivating)) {
        raise();
    }
}

void RunDialog::stay_behind_wechat()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
}

void RunDialog::show_centered_over(const QWidget& window, int w, int h)
{
    setFixedSize(w, h);
    move(0, 0);
    show();
    // At the origin the inner area's position is the frame's thickness.
    const int frame_left = geometry().x() - frameGeometry().x();
    const int frame_top = geometry().y() - frameGeometry().y();
    const QRect inner = window.geometry();
    const int x = std::max(0, inner.x() + (inner.width() - width()) / 2 - frame_left);
    const int y = std::max(0, inner.y() + (inner.height() - height()) / 2 - frame_top);
    move(x, y);
    if (testAttribute(Qt::WA_ShowWithoutActivating)) {
        // Only above its owner, our main window: below WeChat's windows.
        lower();
    } else {
        raise();
    }
}

void RunDialog::show_bottom_right(int w, int h)
{
    setFixedSize(w, h);
    move(0, 0);
    show();
    const int frame_left = geometry().x() - frameGeometry().x();
    const int frame_top = geometry().y() - frameGeometry().y();
    // The work area in logical units, as Qt places windows.
    QRect work(0, 0, WORK_W_FALLBACK, WORK_H_FALLBACK);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        work = screen->availableGeometry();
    }
    const int x = std::max(0, work.x() + work.width() - width() - 40 - frame_left);
    const int y = std::max(0, work.y() + work.height() - height() - 100 - frame_top);
    move(x, y);
    raise();
}

int dialog_height_on_screen(const QWidget& window, platform::Desktop& system, int h, int margin)
{
    const double s = window.devicePixelRatioF();
    int work_h = 0;
    if (auto r = system.work_area()) {
        work_h = r->height();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        work_h = static_cast<int>(std::lround(screen->availableGeometry().height() * s));
    }
    return dialog_height(h, s, work_h, margin);
}

}  // namespace nivora::ui
