#pragma once

#include "data/ledger_stats.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <optional>

class QChartView;
class QLabel;
class QStackedLayout;
class QThread;

// The "统计" view: the last 30 days from the ledgers as charts. The ledgers are
// read on a thread of their own, so the window stays responsive however long
// they are.
namespace nivora::ui {

inline constexpr int STATS_DAYS = 30;

struct OutcomeLabel {
    data::OutcomeKind kind;
    const char* text;
    const char* color;
};
extern const std::array<OutcomeLabel, data::OUTCOME_KINDS> OUTCOME_LABELS;

// The summary above the charts: rows, requests, and how many of the rows that
// reached someone needed a later number.
QString second_number_line(const data::LedgerStats& stats);

// A count axis from 0: a step of 1, 2 or 5 times a power of ten (never below
// 1, so every label is a whole count), at most COUNT_AXIS_MAX_STEPS steps,
// and the first top at or above the largest value. An axis without values
// reads 0 to 5.
inline constexpr long long COUNT_AXIS_MAX_STEPS = 5;
struct CountAxis {
    long long top = 0;
    long long step = 1;

    int tick_count() const { return static_cast<int>(top / step) + 1; }
    bool operator==(const CountAxis&) const = default;
};
CountAxis count_axis(long long largest);

// Shown in a chart that has nothing to show.
inline constexpr const char* NO_DATA_TEXT = "暂无数据";

class StatsView : public QDialog {
public:
    StatsView(QWidget* parent, std::filesystem::path output_ledger, std::chrono::year_month_day today);
    ~StatsView() override;

    // Starts reading; the charts appear when the reading is done.
    void load();
    // Shows finished figures (the reading thread's result, or a test's).
    void show_stats(const data::LedgerStats& stats);
    bool loaded() const { return stats_.has_value(); }
    const std::optional<data::LedgerStats>& stats() const { return stats_; }

private:
    std::filesystem::path output_ledger_;
    std::chrono::year_month_day today_;
    QStackedLayout* pages_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* summary_ = nullptr;
    QChartView* per_day_ = nullptr;
    QChartView* outcomes_ = nullptr;
    QChartView* second_ = nullptr;
    QThread* reader_ = nullptr;
    std::shared_ptr<data::LedgerStats> result_;
    std::optional<data::LedgerStats> stats_;
};

}  // namespace nivora::ui
