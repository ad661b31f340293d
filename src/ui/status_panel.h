#pragma once

#include "core/events.h"
#include "core/run_state.h"

#include <QFrame>
#include <QString>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class QLabel;
class QGridLayout;

// The live status of a batch: labelled rows under the buttons. Shows the
// engine's reports in words; long texts wrap and grow their row by whole
// lines instead of being cut.
namespace nivora::ui {

enum class StatusKey { STATE, PROGRESS, CURRENT, VERIFY, RESULT, ACTION, TODAY, TEAM, SAVED };

struct StatusRow {
    StatusKey key;
    std::string_view title;
};

inline constexpr std::array<StatusRow, 9> ROWS = {{
    {StatusKey::STATE, "状态"},
    {StatusKey::PROGRESS, "进度"},
    {StatusKey::CURRENT, "当前"},
    {StatusKey::VERIFY, "验证"},
    {StatusKey::RESULT, "结果"},
    {StatusKey::ACTION, "动作"},
    {StatusKey::TODAY, "今日成功"},
    {StatusKey::TEAM, "团队今日"},  // has text in team mode only
    {StatusKey::SAVED, "保存"},
}};

inline constexpr int LABEL_W = 68;
inline constexpr int ROW_H = 20;
inline constexpr int LINE_H = 18;
inline constexpr int START_WRAP = 520;
inline constexpr const char* EMPTY_VALUE = "—";

namespace detail {

// The wrap width for a panel width in physical pixels at a scale.
int wrap_for_width(int physical_width, double scale);
// Lines that a line of text `text_width` logical units wide takes when wrapped.
int wrapped_lines(double text_width, int wrap);
// The height of a row that shows this many lines.
int row_height_for_lines(int lines);
// The height of a row whose one-line text is `text_width` logical units wide.
int row_height_for(double text_width, int wrap, bool placeholder);

}  // namespace detail

class StatusPanel : public QFrame {
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void set(StatusKey key, const std::string& value);
    void set_state(core::RunState state);
    // The lines a status report carries, in words.
    void show_status(const core::StatusUpdate& update);
    // A batch's end or an import leaves no row under way: the lines about
    // the last row go back to "—".
    void clear_row_lines();
    void reset();

    // For tests and the layout.
    QString text(StatusKey key) const;
    QString color(StatusKey key) const;
    int row_height(StatusKey key) const;
    int wrap_width() const { return wrap_; }
    // Re-wraps for a new logical width; nothing when the wrap changes by less than 8.
    void rewrap(int logical_width);
    // Whether a row is on screen: rows that have only ever shown "—" stay
    // folded, so an idle window leaves the room to the settings.
    bool row_shown(StatusKey key) const;
    // A widget under the rows, across both columns.
    void add_below(QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QLabel* value = nullptr;
        QWidget* title_cell = nullptr;
        QWidget* value_cell = nullptr;
        int grid_row = 0;
    };

    Row& row(StatusKey key) { return rows_[static_cast<std::size_t>(key)]; }
    const Row& row(StatusKey key) const { return rows_[static_cast<std::size_t>(key)]; }
    void fit_height(QLabel* label) const;
    void show_row(StatusKey key, bool shown);

    QGridLayout* grid_ = nullptr;
    std::array<Row, ROWS.size()> rows_{};
    QString state_color_;
    int wrap_ = START_WRAP;
};

}  // namespace nivora::ui
