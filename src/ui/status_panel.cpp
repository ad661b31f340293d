#include "ui/status_panel.h"

#include "core/run_words.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace nivora::ui {

namespace {

// The colour of the state row.
const char* state_color(core::RunState state)
{
    switch (state) {
    case core::RunState::IDLE: return theme::STATE_IDLE;
    case core::RunState::RUNNING: return theme::STATE_RUNNING;
    case core::RunState::PAUSED: return theme::STATE_PAUSED;
    case core::RunState::SAVE_FAILED:
    case core::RunState::STOPPED: return theme::STATE_FAILED;
    case core::RunState::AWAITING_HELP: return theme::TEXT;
    }
    return theme::TEXT;
}

QString from_view(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

namespace detail {

int wrap_for_width(int physical_width, double scale)
{
    const double logical = scale > 0 ? physical_width / scale : physical_width;
    return std::max(120, static_cast<int>(logical) - LABEL_W - 36);
}

int wrapped_lines(double text_width, int wrap)
{
    return std::max(1, static_cast<int>(std::ceil(text_width / std::max(120, wrap))));
}

int row_height_for_lines(int lines) { return std::max(ROW_H, lines * LINE_H + 4); }

int row_height_for(double text_width, int wrap, bool placeholder)
{
    return placeholder ? ROW_H : row_height_for_lines(wrapped_lines(text_width, wrap));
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

        auto* title = new QLabel(from_view(row.title), this);
        title->setFont(theme::font(theme::SMALL));
        title->setStyleSheet(QString("color: %1; margin-left: 16px; margin-right: 6px;").arg(theme::TEXT_MUTED));
        title->setFixedWidth(LABEL_W + 16 + 6);
        title->setMinimumHeight(ROW_H);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        auto* value = new QLabel(EMPTY_VALUE, this);
        value->setFont(row.key == StatusKey::STATE ? theme::font({12, true}) : theme::font(theme::BODY));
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
        this->row(row.key) = Row{value, cell_title, cell_value, i};
    }
    reset();
}

bool StatusPanel::row_shown(StatusKey key) const { return !row(key).title_cell->isHidden(); }

void StatusPanel::show_row(StatusKey key, bool shown)
{
    const Row& r = row(key);
    r.title_cell->setVisible(shown);
    r.value_cell->setVisible(shown);
    // A folded row takes none of the spare height either.
    grid_->setRowStretch(r.grid_row, shown ? 1 : 0);
    // The folded rows' share of the spare height goes below the rows, so a
    // few rows stay at the top instead of floating in the middle.
    int folded = 0;
    for (const Row& other : rows_) {
        folded += other.title_cell->isHidden() ? 1 : 0;
    }
    grid_->setRowStretch(static_cast<int>(ROWS.size()) + 1, folded);
}

void StatusPanel::add_below(QWidget* widget) { grid_->addWidget(widget, static_cast<int>(ROWS.size()), 0, 1, 2); }

void StatusPanel::set(StatusKey key, const std::string& value)
{
    QLabel* l = row(key).value;
    l->setText(value.empty() ? QString(EMPTY_VALUE) : QString::fromStdString(value));
    fit_height(l);
    if (!value.empty() && value != EMPTY_VALUE) {
        show_row(key, true);
    }
    if (key == StatusKey::STATE) {
        state_color_ = theme::TEXT;
        l->setStyleSheet(QString("color: %1;").arg(state_color_));
    }
}

void StatusPanel::set_state(core::RunState state)
{
    set(StatusKey::STATE, core::state_words(state));
    state_color_ = state_color(state);
    row(StatusKey::STATE).value->setStyleSheet(QString("color: %1;").arg(state_color_));
}

void StatusPanel::show_status(const core::StatusUpdate& update)
{
    const std::pair<StatusKey, const std::optional<std::string>*> texts[] = {
        {StatusKey::PROGRESS, &update.progress}, {StatusKey::CURRENT, &update.current},
        {StatusKey::VERIFY, &update.verify},     {StatusKey::RESULT, &update.result},
        {StatusKey::TEAM, &update.team},         {StatusKey::SAVED, &update.saved},
    };
    for (const auto& [key, text] : texts) {
        if (*text) {
            set(key, **text);
        }
    }
    if (update.action) {
        set(StatusKey::ACTION, core::action_words(*update.action));
    }
    if (update.today) {
        set(StatusKey::TODAY, core::today_words(*update.today));
    }
    if (update.state) {
        set_state(*update.state);
    }
}

void StatusPanel::clear_row_lines()
{
    for (const StatusKey key : {StatusKey::PROGRESS, StatusKey::CURRENT, StatusKey::VERIFY, StatusKey::RESULT}) {
        set(key, EMPTY_VALUE);
    }
}

void StatusPanel::reset()
{
    for (const auto& r : ROWS) {
        set(r.key, "");
        show_row(r.key, false);
    }
    set_state(core::RunState::IDLE);
    set(StatusKey::TODAY, "0");
    // Until a batch reports, "0" says nothing the idle state does not.
    show_row(StatusKey::TODAY, false);
}

QString StatusPanel::text(StatusKey key) const { return row(key).value->text(); }

QString StatusPanel::color(StatusKey key) const
{
    return key == StatusKey::STATE ? state_color_ : QString(theme::TEXT);
}

int StatusPanel::row_height(StatusKey key) const { return row(key).value->height(); }

void StatusPanel::fit_height(QLabel* l) const
{
    const QString t = l->text();
    if (t.isEmpty() || t == EMPTY_VALUE) {
        l->setFixedHeight(ROW_H);
        return;
    }
    // Every line of the text wraps on its own: a line break starts a new
    // line however short the line before it was.
    const QFontMetricsF metrics(l->font());
    int lines = 0;
    for (const QString& line : t.split('\n')) {
        // Qt measures in logical units already.
        double width = metrics.horizontalAdvance(line);
        if (!(width > 0)) {
            width = 12.0 * static_cast<double>(line.size());
        }
        lines += detail::wrapped_lines(width, wrap_);
    }
    l->setFixedHeight(detail::row_height_for_lines(lines));
}

void StatusPanel::rewrap(int logical_width)
{
    const int wrap = detail::wrap_for_width(logical_width, 1.0);
    if (std::abs(wrap - wrap_) < 8) {
        return;
    }
    wrap_ = wrap;
    for (const Row& r : rows_) {
        r.value->setMaximumWidth(wrap_);
        fit_height(r.value);
    }
}

void StatusPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    rewrap(event->size().width());
}

}  // namespace nivora::ui
