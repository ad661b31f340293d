#pragma once

#include "data/ledger_stats.h"
#include "ui/charts.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <optional>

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
    BarChart* per_day_ = nullptr;
    RingChart* outcomes_ = nullptr;
    RingChart* second_ = nullptr;
    QThread* reader_ = nullptr;
    std::shared_ptr<data::LedgerStats> result_;
    std::optional<data::LedgerStats> stats_;
};

}  // namespace nivora::ui
