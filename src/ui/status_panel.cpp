#include "ui/status_panel.h"

#include "ui/theme.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace nivora::ui {

namespace {

// The colour of a state text; TEXT for texts without a colour of their own.
const char* state_color(std::string_view state)
{
    if (state == "空闲") {
        return theme::STATE_IDLE;
    }
    if (state == "运行中") {
        return theme::STATE_RUNNING;
    }
    if (state == "已暂停") {
        return theme::STATE_PAUSED;
    }
    if (state == "保存失败" || state == "已停止") {
        return theme::STATE_FAILED;
    }
    return theme::TEXT;
}

}  // namespace

namespace detail {

int wrap_for_width(int physical_width, double scale)
{
    const double logical = scale > 0 ? physical_width / scale : physical_width;
    return std::max(120, static_cast<int>(logical) - LABEL_W - 36);
}

int row_height_for(double text_width, int wrap, bool placeholder)
{
    if (placeholder) {
        return ROW_H;
    }
    const int lines = std::max(1, static_cast<int>(std::ceil(text_width / std::max(120, wrap))));
    return std::max(ROW_H, lines * 18 + 4);
}

}  // namespace detail

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName("card");
    auto* grid = new QGridLayout(this);
    grid_ = grid;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
    const int last = static_cast<int>(ROWS.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const auto& row = ROWS[static_cast<std::size_t>(i)];
        const int top = i == 0 ? 5 : (i == last ? 1 : 0);
        const int bottom = i == last ? 5 : 1;

        auto* title = new QLabel(QString::fromUtf8(row.title.data(), static_cast<int>(row.title.size())), this);
        title->setFont(theme::font(theme::SMALL));
        title->setStyleSheet(QString("color: %1; margin-left: 16px; margin-right: 6px;").arg(theme::TEXT_MUTED));
        title->setFixedWidth(LABEL_W + 16 + 6);
        title->setMinimumHeight(ROW_H);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        auto* value = new QLabel(EMPTY_VALUE, this);
        value->setFont(row.key == "state" ? theme::font({12, true}) : theme::font(theme::BODY));
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The width follows the column; the height follows the wrap rule.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        value->setMaximumWidth(wrap_);
        value->setFixedHeight(ROW_H);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);

        auto* cell_title = new QWidget(this);
        auto* lt = new QVBoxLayout(cell_title);
        lt->setContentsMargins(0, top, 0, bottom);
        lt->addWidget(title);
        auto* cell_value = new QWidget(this);
        auto* lv = new QVBoxLayout(cell_value);
        lv->setContentsMargins(0, top, 16, bottom);
        lv->addWidget(value);
        grid->addWidget(cell_title, i, 0);
        grid->addWidget(cell_value, i, 1);
        grid->setRowStretch(i, 1);
        values_.emplace(std::string(row.key), value);
        cells_.emplace(std::string(row.key), std::make_pair(cell_title, cell_value));
    }
    reset();
}

bool StatusPanel::row_shown(const std::string& key) const
{
    auto it = cells_.find(key);
    return it != cells_.end() && !it->second.first->isHidden();
}

void StatusPanel::show_row(const std::string& key, bool shown)
{
    if (auto it = cells_.find(key); it != cells_.end()) {
        it->second.first->setVisible(shown);
        it->second.second->setVisible(shown);
        // A folded row takes none of the spare height either.
        int row = 0;
        int column = 0;
        int span = 0;
        grid_->getItemPosition(grid_->indexOf(it->second.first), &row, &column, &span, &span);
        grid_->setRowStretch(row, shown ? 1 : 0);
        // The folded rows' share of the spare height goes below the rows, so a
        // few rows stay at the top instead of floating in the middle.
        int folded = 0;
        for (const auto& cell : cells_) {
            folded += cell.second.first->isHidden() ? 1 : 0;
        }
        grid_->setRowStretch(static_cast<int>(ROWS.size()) + 1, folded);
    }
}

void StatusPanel::add_below(QWidget* widget) { grid_->addWidget(widget, static_cast<int>(ROWS.size()), 0, 1, 2); }

QLabel* StatusPanel::label(const std::string& key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : it->second;
}

void StatusPanel::set(const std::string& key, const std::string& value)
{
    QLabel* l = label(key);
    if (l == nullptr) {
        return;
    }
    l->setText(value.empty() ? QString(EMPTY_VALUE) : QString::fromStdString(value));
    fit_height(l);
    if (!value.empty() && value != EMPTY_VALUE) {
        show_row(key, true);
    }
    if (key == "state") {
        const QString c = state_color(value);
        colors_[key] = c;
        l->setStyleSheet(QString("color: %1;").arg(c));
    }
}

void StatusPanel::set_many(const std::vector<std::pair<std::string, std::string>>& fields)
{
    for (const auto& [key, value] : fields) {
        set(key, value);
    }
}

void StatusPanel::reset()
{
    for (const auto& row : ROWS) {
        set(std::string(row.key), "");
        show_row(std::string(row.key), false);
    }
    set("state", "空闲");
    set("today", "0");
    // Until a batch reports, "0" says nothing the idle state does not.
    show_row("today", false);
}

QString StatusPanel::text(const std::string& key) const
{
    QLabel* l = label(key);
    return l == nullptr ? QString() : l->text();
}

QString StatusPanel::color(const std::string& key) const
{
    auto it = colors_.find(key);
    return it == colors_.end() ? QString(theme::TEXT) : it->second;
}

int StatusPanel::row_height(const std::string& key) const
{
    QLabel* l = label(key);
    return l == nullptr ? 0 : l->height();
}

void StatusPanel::fit_height(QLabel* l)
{
    const QString t = l->text();
    const bool placeholder = t.isEmpty() || t == EMPTY_VALUE;
    double width = 0;
    if (!placeholder) {
        // Qt measures in logical units already.
        width = QFontMetricsF(l->font()).horizontalAdvance(t);
        if (!(width > 0)) {
            width = 12.0 * static_cast<double>(t.size());
        }
    }
    l->setFixedHeight(detail::row_height_for(width, wrap_, placeholder));
}

void StatusPanel::rewrap(int logical_width)
{
    const int wrap = detail::wrap_for_width(logical_width, 1.0);
    if (std::abs(wrap - wrap_) < 8) {
        return;
    }
    wrap_ = wrap;
    for (auto& [key, l] : values_) {
        l->setMaximumWidth(wrap_);
        fit_height(l);
    }
}

void StatusPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    rewrap(event->size().width());
}

}  // namespace nivora::ui
