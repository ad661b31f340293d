#pragma once

#include <QFrame>
#include <QString>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QGridLayout;

// The live status of a batch: eight labelled rows under the buttons. Shows
// whatever text arrives for a key; long texts wrap and grow their row by
// whole lines instead of being cut.
namespace nivora::ui {

struct StatusRow {
    std::string_view key;
    std::string_view title;
};

inline constexpr std::array<StatusRow, 9> ROWS = {{
    {"state", "状态"},
    {"progress", "进度"},
    {"current", "当前"},
    {"verify", "验证"},
    {"result", "结果"},
    {"action", "动作"},
    {"today", "今日成功"},
    {"team", "团队今日"},  // has text in team mode only
    {"saved", "保存"},
}};

inline constexpr int LABEL_W = 68;
inline constexpr int ROW_H = 20;
inline constexpr int START_WRAP = 520;
inline constexpr const char* EMPTY_VALUE = "—";

namespace detail {

// The wrap width for a panel width in physical pixels at a scale.
int wrap_for_width(int physical_width, double scale);
// The height of a row whose text is `text_width` logical units wide.
int row_height_for(double text_width, int wrap, bool placeholder);

}  // namespace detail

class StatusPanel : public QFrame {
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void set(const std::string& key, const std::string& value);
    void set_many(const std::vector<std::pair<std::string, std::string>>& fields);
    void reset();

    // For tests and the layout.
    QString text(const std::string& key) const;
    QString color(const std::string& key) const;
    int row_height(const std::string& key) const;
    int wrap_width() const { return wrap_; }
    // Re-wraps for a new logical width; nothing when the wrap changes by less than 8.
    void rewrap(int logical_width);
    // Whether a row is on screen: rows that have only ever shown "—" stay
    // folded, so an idle window leaves the room to the settings.
    bool row_shown(const std::string& key) const;
    // A widget under the rows, across both columns.
    void add_below(QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label(const std::string& key) const;
    void fit_height(QLabel* label);

    void show_row(const std::string& key, bool shown);

    QGridLayout* grid_ = nullptr;
    std::map<std::string, QLabel*, std::less<>> values_;
    std::map<std::string, std::pair<QWidget*, QWidget*>, std::less<>> cells_;
    std::map<std::string, QString, std::less<>> colors_;
    int wrap_ = START_WRAP;
};

}  // namespace nivora::ui
