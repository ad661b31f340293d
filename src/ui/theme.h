#pragma once

#include <QFont>
#include <QString>

class QApplication;
class QPushButton;
class QWidget;

// Colours, fonts and the gap of every window, in one place. Sizes are
// logical units: Qt multiplies them by the screen's scale.
namespace nivora::ui::theme {

inline constexpr const char* BG = "#F4F6F8";
inline constexpr const char* CARD_BG = "#FFFFFF";
inline constexpr const char* CARD_BORDER = "#E5E9F0";
inline constexpr const char* PRIMARY = "#2563EB";
inline constexpr const char* PRIMARY_HOVER = "#1D4ED8";
inline constexpr const char* SECONDARY_BG = "#EEF2F7";
inline constexpr const char* SECONDARY_HOVER = "#E2E8F0";
inline constexpr const char* SECONDARY_TEXT = "#334155";
inline constexpr const char* TEXT = "#1F2937";
inline constexpr const char* TEXT_MUTED = "#64748B";
inline constexpr const char* TEXT_HINT = "#94A3B8";
inline constexpr const char* FOOTER_TEXT = "#B4534B";
inline constexpr const char* STATE_IDLE = "#94A3B8";
inline constexpr const char* STATE_RUNNING = "#16A34A";
inline constexpr const char* STATE_PAUSED = "#D97706";
inline constexpr const char* STATE_FAILED = "#DC2626";
inline constexpr const char* SCROLLBAR = "#D5DBE3";
inline constexpr const char* SCROLLBAR_HOVER = "#BFC7D2";
inline constexpr const char* WHITE = "#FFFFFF";

// A font of the family: pixel height at scale 1 and weight.
struct FontSpec {
    int px = 12;
    bool bold = false;
};

inline constexpr const char* FAMILY = "Microsoft YaHei UI";
inline constexpr FontSpec BODY{12, false};
inline constexpr FontSpec SMALL{11, false};
inline constexpr FontSpec HINT{10, false};
inline constexpr FontSpec SECTION{13, true};
inline constexpr FontSpec BUTTON{14, true};
inline constexpr FontSpec HEADING{14, true};  // dialog headings
inline constexpr int GAP_S = 8;

// FAMILY where it is installed, else a CJK sans of the system.
QString family();
QFont font(FontSpec spec);

// Roles the style sheet knows, set as the widget property "role".
inline constexpr const char* ROLE_PRIMARY = "primary";
inline constexpr const char* ROLE_SECONDARY = "secondary";
void set_role(QWidget* widget, const char* role);

// The one style sheet of the program.
QString style_sheet();
// Light palette, the family as default font, the style sheet.
void apply(QApplication& app);

}  // namespace nivora::ui::theme
