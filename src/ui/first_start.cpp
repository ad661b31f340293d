#include "ui/first_start.h"

#include "data/excel_io.h"
#include "data/ledger.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nivora::ui {

FirstStartGuide::FirstStartGuide(QWidget* parent, std::function<void()> open_table) : QFrame(parent)
{
    setObjectName("card");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 10, 16, 12);
    col->setSpacing(6);
    auto* title = new QLabel(FIRST_START_TITLE, this);
    title->setFont(theme::font(theme::SECTION));
    col->addWidget(title);
    int n = 1;
    for (const char* step : FIRST_START_STEPS) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* badge = new QLabel(QString::number(n++), this);
        badge->setFixedSize(20, 20);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFont(theme::font({11, true}));
        badge->setStyleSheet(
            QString("background: %1; color: %2; border-radius: 10px;").arg(theme::PRIMARY, theme::WHITE));
        auto* text = new QLabel(step, this);
        text->setWordWrap(true);
        text->setFont(theme::font(theme::BODY));
        text->setStyleSheet(QString("color: %1;").arg(theme::SECONDARY_TEXT));
        line->addWidget(badge, 0, Qt::AlignTop);
        line->addWidget(text, 1);
        col->addLayout(line);
    }
    auto* open = new QPushButton(FIRST_START_BUTTON, this);
    open->setObjectName("openTableButton");
    open->setFixedSize(120, 32);
    open->setFont(theme::font({13, true}));
    open->setCursor(Qt::PointingHandCursor);
    theme::set_role(open, theme::ROLE_PRIMARY);
    connect(open, &QPushButton::clicked, this, std::move(open_table));
    col->addWidget(open, 0, Qt::AlignLeft);
}

bool input_table_empty(const std::filesystem::path& input_table)
{
    try {
        return data::read_input_rows(input_table).empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool ledger_has_rows(const std::filesystem::path& output_ledger)
{
    try {
        return data::count_output_rows(output_ledger) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nivora::ui
