// How long the statistics view reads a big output ledger: 50,000 rows over
// 30 days (plus the two monthly history tables), read and counted the way
// the view does it, on its reading thread. The window itself never waits for
// this; the figure says how soon the charts appear.
//
//   ledger_stats_bench [rows]
//
// Not a test: the figures depend on the machine.

#include "data/ledger.h"
#include "data/ledger_stats.h"
#include "utils/paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace nivora;

constexpr const char* STATUSES[] = {"已发送申请",    "已是好友",  "失败-搜索不到",
                                    "失败-号码异常", "跳过-重复", "失败-其他"};

void write_ledger(const fs::path& path, int rows)
{
    data::OutputWriter writer(path, rows + 1, 1'000'000);
    for (int i = 0; i < rows; ++i) {
        data::OutputRow r;
        r.company = "星河科技有限公司" + std::to_string(i % 97);
        r.name = "王" + std::to_string(i % 1000);
        char phone[16];
        std::snprintf(phone, sizeof phone, "138%08d", i);
        r.phone = phone;
        r.used_phone = i % 9 == 0 ? "13900000000" : phone;
        r.status = STATUSES[i % 6];
        char when[32];
        std::snprintf(when, sizeof when, "2026-12-%02d %02d:%02d:00", 1 + i % 15, 9 + i % 9, i % 60);
        r.processed_at = when;
        writer.append_recorded(r);
    }
    if (!writer.close()) {
        throw std::runtime_error("could not write the ledger");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::stoi(argv[1]) : 50'000;
    const fs::path dir = fs::temp_directory_path() / "nivora-ledger-stats-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path output = dir / utils::to_path("输出结果.xlsx");
    write_ledger(output, rows);
    std::cout << "ledger: " << rows << " rows, " << fs::file_size(output) / 1024 << " KiB\n";

    const std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(15)};
    constexpr int REPEATS = 5;
    double best = 1e9;
    long long counted = 0;
    for (int i = 0; i < REPEATS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const data::LedgerStats stats = data::read_ledger_stats(output, today, 30);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
        counted = stats.rows();
    }
    std::cout << "read and counted " << counted << " rows: best of " << REPEATS << " " << best << " ms\n";
    fs::remove_all(dir);
    return 0;
}
