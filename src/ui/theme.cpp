#include "ui/theme.h"

#include "utils/paths.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

namespace nivora::ui::theme {

QString family()
{
    static const QString chosen = [] {
        const QStringList families = QFontDatabase::families();
        const QStringList wanted = {
            FAMILY,         "Microsoft YaHei", "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei",
            "Noto Sans SC", "PingFang SC"};
        for (const QString& name : wanted) {
            if (families.contains(name, Qt::CaseInsensitive)) {
                return name;
            }
        }
        // Any family that writes simplified Chinese.
        const QStringList cjk = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        for (const QString& name : cjk) {
            if (!name.contains("Serif", Qt::CaseInsensitive) && !name.contains("Mono", Qt::CaseInsensitive)) {
                return name;
            }
        }
        return cjk.isEmpty() ? QString(FAMILY) : cjk.first();
    }();
    return chosen;
}

QFont font(FontSpec spec)
{
    QFont f(family());
    f.setPixelSize(spec.px);
    f.setBold(spec.bold);
    return f;
}

void set_role(QWidget* widget, const char* role)
{
    widget->setProperty("role", QString::fromLatin1(role));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

namespace {

// The theme's images beside the program; the style sheet wants '/' on every system.
QString icon_folder() { return QString::fromStdString(utils::path_text(utils::asset_path("ui"))).replace('\\', '/'); }

}  // namespace

QString style_sheet()
{
    const QString s = QStringLiteral(R"(
QWidget#nivoraRoot, QDialog { background: %1; }
QLabel { color: %2; background: transparent; }
QFrame#card { background: %3; border: 1px solid %4; border-radius: 8px; }
QFrame#card QLabel { border: none; }
QFrame#titleBar { background: %5; border: none; border-radius: 2px; }
QPushButton { border: none; border-radius: 6px; padding: 0 2px; }
QPushButton[role="primary"] { background: %5; color: %11; }
QPushButton[role="primary"]:hover { background: %6; }
QPushButton[role="primary"]:disabled { background: #93B4F5; color: %11; }
QPushButton[role="secondary"] { background: %7; color: %9; }
QPushButton[role="secondary"]:hover { background: %8; }
QPushButton[role="secondary"]:disabled { color: %10; }
QPushButton#roundButton { background: %7; color: %9; border-radius: 18px; padding: 0; }
QPushButton#roundButton:hover { background: %8; }
QLineEdit { background: %11; color: %2; border: 1px solid %4; border-radius: 4px; padding: 0 6px; }
QLineEdit:disabled { background: %7; color: %10; }
QLineEdit#copyField { background: transparent; border: none; padding: 0; color: %10; }
QComboBox { background: %7; color: %9; border: 1px solid %7; border-radius: 4px; padding: 0 4px; }
QComboBox:hover { border-color: %8; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 22px; border: none; background: transparent; }
QComboBox::down-arrow { image: url("%14/arrow-down.png"); width: 12px; height: 8px; }
QComboBox::down-arrow:disabled { image: url("%14/arrow-down-disabled.png"); }
QComboBox QAbstractItemView { background: %11; color: %2; selection-background-color: %7; selection-color: %2; }
QProgressBar { background: %7; border: none; border-radius: 4px; }
QProgressBar::chunk { background: %5; border-radius: 4px; }
QProgressBar#todayBar::chunk { background: %15; }
QScrollArea#body, QScrollArea#body > QWidget > QWidget, QScrollArea#mappingList > QWidget > QWidget { background: transparent; border: none; }
QScrollArea#mappingList { background: %3; border: 1px solid %4; border-radius: 8px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: %12; border-radius: 4px; min-height: 30px; }
QScrollBar::handle:vertical:hover { background: %13; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)");
    return s.arg(BG, TEXT, CARD_BG, CARD_BORDER, PRIMARY, PRIMARY_HOVER, SECONDARY_BG, SECONDARY_HOVER, SECONDARY_TEXT)
        .arg(TEXT_HINT, WHITE, SCROLLBAR, SCROLLBAR_HOVER, icon_folder(), STATE_RUNNING);
}

void apply(QApplication& app)
{
    // The light appearance whatever the system's setting.
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette p = app.style()->standardPalette();
    p.setColor(QPalette::Window, QColor(BG));
    p.setColor(QPalette::WindowText, QColor(TEXT));
    p.setColor(QPalette::Base, QColor(WHITE));
    p.setColor(QPalette::Text, QColor(TEXT));
    p.setColor(QPalette::Button, QColor(SECONDARY_BG));
    p.setColor(QPalette::ButtonText, QColor(SECONDARY_TEXT));
    p.setColor(QPalette::PlaceholderText, QColor(TEXT_HINT));
    app.setPalette(p);
    app.setFont(font(BODY));
    app.setStyleSheet(style_sheet());
}

}  // namespace nivora::ui::theme
