#include "ui/stats_view.h"

#include "ui/qt_support.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace nivora::ui {
namespace {

using namespace std::chrono;

constexpr year_month_day TODAY{year(2026), month(12), day(15)};

TEST(CountAxis, RoundStepsWholeCountsAndTheFirstTopAboveTheValues)
{
    struct Case {
        long long largest;
        CountAxis want;
    } cases[] = {
        {-3, {5, 1}},   {0, {5, 1}},    {1, {5, 1}},     {5, {5, 1}},      {6, {6, 2}},         {7, {8, 2}},
        {10, {10, 2}},  {11, {15, 5}},  {24, {25, 5}},   {25, {25, 5}},    {26, {30, 10}},      {37, {40, 10}},
        {50, {50, 10}}, {51, {60, 20}}, {99, {100, 20}}, {101, {150, 50}}, {1234, {1500, 500}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_axis(c.largest), c.want) << c.largest;
    }
    EXPECT_EQ(count_axis(0).tick_count(), 6) << "0, 1, 2, 3, 4, 5";
    EXPECT_EQ(count_axis(50).tick_count(), 6) << "0, 10, 20, 30, 40, 50";

    for (long long largest = 6; largest <= 20000; ++largest) {
        const CountAxis axis = count_axis(largest);
        long long mantissa = axis.step;
        while (mantissa % 10 == 0) {
            mantissa /= 10;
        }
        ASSERT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << largest;
        ASSERT_EQ(axis.top % axis.step, 0) << largest;
        ASSERT_LE(axis.top / axis.step, COUNT_AXIS_MAX_STEPS) << largest;
        ASSERT_GE(axis.top, largest);
        ASSERT_LT(axis.top - axis.step, largest) << "no empty step on top: " << largest;
    }
}

data::OutputRow row(const char* status, const char* phone, const char* used, const char* other = "")
{
    return data::OutputRow::from_texts({"", "张三", phone, other, "", status, "", used, "2026-12-15 10:00:00"});
}

class StatsViewTest : public ::testing::Test {
protected:
    QApplication& qt = test::qt_app();
    StatsView view{nullptr, "none.xlsx", TODAY};

    // The charts have no meta-object of their own: found as widgets, then cast.
    template <typename T = ChartCard> T* chart(const char* name)
    {
        auto* found = dynamic_cast<T*>(view.findChild<QWidget*>(name));
        if (found == nullptr) {
            throw std::runtime_error(std::string("no chart ") + name);
        }
        return found;
    }
    const CountAxis& per_day_axis() { return chart<BarChart>("statsPerDay")->axis(); }

    static bool says_no_data(ChartCard* chart) { return chart->empty(); }

    static QStringList slice_labels(ChartCard* chart)
    {
        QStringList labels;
        for (const RingSlice& slice : dynamic_cast<RingChart&>(*chart).slices()) {
            labels << slice.label;
        }
        return labels;
    }

    QString summary() { return view.findChild<QLabel*>("statsSummary")->text(); }
};

TEST_F(StatsViewTest, EmptyChartsSayThereIsNoDataOnARoundAxis)
{
    view.show_stats(data::count_outcomes({}, TODAY, STATS_DAYS));
    EXPECT_EQ(per_day_axis(), (CountAxis{5, 1}));
    EXPECT_EQ(per_day_axis().tick_count(), 6);
    for (const char* name : {"statsPerDay", "statsOutcomes", "statsSecondNumber"}) {
        EXPECT_TRUE(says_no_data(chart(name))) << name;
    }
    EXPECT_EQ(summary(), "近 30 天台账里还没有记录");
}

TEST_F(StatsViewTest, OnlyRowsThatUsedANumberCountForTheFirstOrALaterOne)
{
    std::vector<data::OutputRow> rows = {
        row("已发送申请", "13800000001", "13800000001"),
        row("已是好友", "13800000002", "13900000002", "13900000002"),
        row("失败-搜索不到", "13800000003", ""),
        row("失败-搜索不到", "13800000004", ""),
        row("跳过-电话为空", "", ""),
    };
    for (int i = 0; i < 50; ++i) {
        rows.push_back(row("已发送申请", "13800000005", "13800000005"));
    }
    view.show_stats(data::count_outcomes(rows, TODAY, STATS_DAYS));
    EXPECT_EQ(slice_labels(chart("statsSecondNumber")), (QStringList{"首个号码 51", "换号 1"}));
    EXPECT_EQ(
        summary(),
        "近 30 天共处理 55 行，发出申请 51 个；发出申请或已是好友的 52 行里，1 行（1.9%）用的是第二个或之后的号码");
    for (const char* name : {"statsPerDay", "statsOutcomes", "statsSecondNumber"}) {
        EXPECT_FALSE(says_no_data(chart(name))) << name;
    }
    EXPECT_EQ(per_day_axis().top, 60);
    EXPECT_EQ(per_day_axis().tick_count(), 4) << "0, 20, 40, 60";
}

TEST_F(StatsViewTest, RowsThatReachedNobodyLeaveTheNumberChartEmpty)
{
    view.show_stats(data::count_outcomes({row("失败-搜索不到", "13800000003", ""), row("失败-号码异常", "12345", "")},
                                         TODAY, STATS_DAYS));
    ChartCard* second = chart("statsSecondNumber");
    EXPECT_TRUE(slice_labels(second).isEmpty());
    EXPECT_TRUE(says_no_data(second));
    EXPECT_FALSE(says_no_data(chart("statsOutcomes")));
    EXPECT_TRUE(says_no_data(chart("statsPerDay"))) << "no request went out";
    EXPECT_EQ(summary(), "近 30 天共处理 2 行，发出申请 0 个");
}

}  // namespace
}  // namespace nivora::ui
