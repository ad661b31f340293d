#include "ui/batch_progress_view.h"

#include "core/run_words.h"
#include "ui/text.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <chrono>
#include <cmath>

namespace nivora::ui {

namespace {

QProgressBar* make_bar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName("batchBar");
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

QLabel* make_label(QWidget* parent, const char* color)
{
    auto* label = new QLabel(parent);
    label->setFont(theme::font(theme::SMALL));
    label->setStyleSheet(QString("color: %1;").arg(color));
    return label;
}

QString duration_text(double seconds)
{
    const long long minutes = std::max(1LL, std::llround(seconds / 60));
    if (minutes < 60) {
        return QString("约 %1 分钟").arg(minutes);
    }
    const long long hours = minutes / 60;
    const long long rest = minutes % 60;
    return rest == 0 ? QString("约 %1 小时").arg(hours) : QString("约 %1 小时 %2 分").arg(hours).arg(rest);
}

int clamp_int(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 1'000'000'000)); }

}  // namespace

QString finish_line(const std::optional<core::FinishEstimate>& estimate, utils::TimePoint now, bool running)
{
    if (!estimate) {
        return {};
    }
    if (estimate->stops_at_limit && estimate->seconds_left <= 0) {
        return "今天已到每日上限，剩下的明天或调高上限后再跑";
    }
    const utils::TimePoint end =
        now + std::chrono::duration_cast<utils::Duration>(std::chrono::duration<double>(estimate->seconds_left));
    // Beyond today the date matters too.
    const bool other_day = utils::format_date_iso(end) != utils::format_date_iso(now);
    const QString at = QString::fromStdString(utils::format_local(end, other_day ? "%m-%d %H:%M" : "%H:%M"));
    const QString what = estimate->stops_at_limit ? "达到每日上限" : "跑完";
    const QString line = QString("预计 %1 %2（%3）").arg(at, what, duration_text(estimate->seconds_left));
    return running ? line : line + "，继续后重新计算";
}

BatchProgressView::BatchProgressView(utils::Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock)
{
    setObjectName("batchProgress");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 4, 16, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);

    auto* batch_title = make_label(this, theme::TEXT_MUTED);
    batch_title->setText("本轮");
    batch_ = make_bar(this);
    today_title_ = make_label(this, theme::TEXT_MUTED);
    today_title_->setText("今日上限");
    today_ = make_bar(this);
    today_->setObjectName("todayBar");
    today_label_ = make_label(this, theme::SECONDARY_TEXT);
    finish_ = make_label(this, theme::SECONDARY_TEXT);
    finish_->setObjectName("finishLine");
    finish_->setWordWrap(true);

    batch_count_ = make_label(this, theme::SECONDARY_TEXT);
    grid->addWidget(batch_title, 0, 0);
    grid->addWidget(batch_, 0, 1);
    grid->addWidget(batch_count_, 0, 2);
    grid->addWidget(today_title_, 1, 0);
    grid->addWidget(today_, 1, 1);
    grid->addWidget(today_label_, 1, 2);
    grid->addWidget(finish_, 2, 0, 1, 3);
    batch_title->setFixedWidth(60);
    today_title_->setFixedWidth(60);
    show_today(false);
    setVisible(false);
}

void BatchProgressView::set_interval(double interval_min, double interval_max)
{
    // Asked on every tick of the event pump: only a change redraws.
    if (interval_min == interval_min_ && interval_max == interval_max_) {
        return;
    }
    interval_min_ = interval_min;
    interval_max_ = interval_max;
    refresh_finish();
}

void BatchProgressView::set_running(bool running)
{
    if (running == running_) {
        return;
    }
    running_ = running;
    // The pace restarts its clock at the next progress after a pause.
    mark_.reset();
    refresh_finish();
}

void BatchProgressView::show_progress(const core::BatchProgress& progress)
{
    const double now = clock_.monotonic();
    if (last_ && (progress.total != last_->total || progress.done < last_->done)) {
        // Another batch: its pace is its own.
        pace_ = {};
        mark_.reset();
    }
    if (running_) {
        if (mark_ && progress.done > mark_->second) {
            pace_.seconds += now - mark_->first;
            pace_.rows += progress.done - mark_->second;
        }
        if (!mark_ || progress.done > mark_->second) {
            mark_ = std::make_pair(now, progress.done);
        }
    }
    last_ = progress;

    batch_->setRange(0, std::max(1, clamp_int(progress.total)));
    batch_->setValue(clamp_int(std::min(progress.done, progress.total)));
    batch_count_->setText(QString("%1 / %2 条").arg(progress.done).arg(progress.total));
    const bool limited = progress.daily_limit > 0;
    show_today(limited);
    if (limited) {
        today_->setRange(0, clamp_int(progress.daily_limit));
        today_->setValue(clamp_int(std::min(progress.sent_today, progress.daily_limit)));
        today_label_->setText(to_qstring(core::sent_against_limit_words(progress.sent_today, progress.daily_limit)));
    }
    setVisible(true);
    refresh_finish();
}

void BatchProgressView::clear()
{
    last_.reset();
    pace_ = {};
    mark_.reset();
    finish_->clear();
    setVisible(false);
}

void BatchProgressView::refresh_finish()
{
    if (!last_) {
        return;
    }
    const auto estimate = core::estimate_finish(*last_, pace_, interval_min_, interval_max_);
    const QString text = finish_line(estimate, clock_.now(), running_);
    finish_->setText(text);
    finish_->setVisible(!text.isEmpty());
}

void BatchProgressView::show_today(bool shown)
{
    today_title_->setVisible(shown);
    today_->setVisible(shown);
    today_label_->setVisible(shown);
    today_shown_ = shown;
}

QString BatchProgressView::batch_text() const { return batch_count_->text(); }
QString BatchProgressView::today_text() const { return today_shown_ ? today_label_->text() : QString(); }
QString BatchProgressView::finish_text() const { return finish_->text(); }

}  // namespace nivora::ui
