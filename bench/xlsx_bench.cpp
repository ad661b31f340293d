// The workbook layer against openpyxl on a 3000-row output ledger of Chinese
// rows: a values-only read, one append + save held in memory, and the
// creation of a whole table. Each operation runs in a child process (this
// program again, or /usr/bin/python3), so that peak memory is its own.
//
// What it compares: the same work on both sides (the same rows, header style,
// column widths, frozen header and text-formatted phone columns), each side
// written as its own users would write it: openpyxl's Workbook, append and
// save; load_workbook(read_only=True, data_only=True) and iter_rows for the
// read; a loaded workbook appended to and saved for the append. The operation
// times leave out start-up (the Python interpreter, openpyxl's import); the
// whole-process times include it.
//
//   xlsx_bench [rows]      prints times, ratios and peak memory
//
// Not a test: the figures depend on the machine.

#include "data/xlsx/workbook.h"
#include "utils/atomic_file.h"
#include <random>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nivora::xlsx::Cell;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> HEADERS = {"公司名称", "姓名",     "电话号码",     "其他电话号码", "备注",
                                          "执行状态", "失败原因", "实际使用号码", "处理时间"};
const std::vector<double> WIDTHS = {24, 12, 18, 24, 28, 12, 30, 18, 20};
const std::size_t PHONE_COLUMNS[] = {3, 4, 8};
constexpr int APPEND_REPEATS = 7;

std::vector<std::vector<std::string>> ledger_rows(std::size_t count)
{
    const char* cities[] = {"北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "南京", "苏州", "西安"};
    const char* trades[] = {"科技", "贸易", "电子", "网络", "建材", "餐饮", "物流", "医疗器械", "文化传媒", "教育咨询"};
    const char* forms[] = {"有限公司", "股份有限公司", "有限责任公司", "工作室", "商行"};
    const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "欧阳", "司马"};
    const char* given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明"};
    const char* statuses[] = {"已发送申请", "已是好友", "查无此人", "发送失败", "号码无效"};
    const char* reasons[] = {"", "", "", "搜索结果为空", "申请窗口未出现", "对方设置了隐私"};
    const char* remarks[] = {"老客户", "展会名单", "", "朋友介绍，周三回电", "需要报价单", ""};
    std::mt19937_64 rng(20240315);
    auto pick = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };
    auto phone = [&]() { return "1" + std::to_string(3 + rng() % 7) + std::to_string(100000000 + rng() % 900000000); };
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string status = pick(statuses);
        const std::string main_phone = phone();
        char time[32];
        std::snprintf(time, sizeof time, "2024-03-%02d %02d:%02d:%02d", static_cast<int>(1 + i % 28),
                      static_cast<int>(8 + i % 12), static_cast<int>(i % 60), static_cast<int>((i * 7) % 60));
        rows.push_back({pick(cities) + "市" + pick(cities) + pick(trades) + pick(forms),
                        pick(surnames) + pick(given) + (rng() % 2 ? pick(given) : ""), main_phone,
                        rng() % 3 == 0 ? phone() + " " + phone() : "", pick(remarks), status,
                        status == "已发送申请" || status == "已是好友" ? "" : pick(reasons),
                        status == "已发送申请" || status == "已是好友" ? main_phone : "", time});
    }
    return rows;
}

void append_ledger_row(nivora::xlsx::Sheet& sheet, const std::vector<std::string>& texts)
{
    const std::size_t r = sheet.append_row(std::vector<Cell>(texts.begin(), texts.end()));
    for (std::size_t c : PHONE_COLUMNS) {
        sheet.set_text_format(r, c);
    }
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this process: on a busy machine it says more than the wall clock.
double cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A wall and a CPU stopwatch started together.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = cpu_ms();
    void print() const { std::printf("%.3f %.3f\n", ms_since(wall), cpu_ms() - cpu); }
};

// ---- child side: one operation, prints its time in ms ----

int child(const std::string& op, const fs::path& path, std::size_t count)
{
    if (op == "create") {
        const auto rows = ledger_rows(count);
        const Stopwatch watch;
        nivora::xlsx::Workbook book = nivora::xlsx::Workbook::create("输出历史");
        nivora::xlsx::Sheet& sheet = book.active_sheet();
        sheet.append_row(std::vector<Cell>(HEADERS.begin(), HEADERS.end()));
        for (std::size_t c = 1; c <= HEADERS.size(); ++c) {
            sheet.set_bold_centred(1, c);
            sheet.set_column_width(c, WIDTHS[c - 1]);
        }
        sheet.freeze_panes(1);
        for (const auto& row : rows) {
            append_ledger_row(sheet, row);
        }
        nivora::utils::atomic_write_with(path, [&](const fs::path& tmp) { book.save(tmp); });
        watch.print();
    } else if (op == "read") {
        const Stopwatch watch;
        const nivora::xlsx::SheetValues values = nivora::xlsx::read_values(path);
        std::size_t cells = 0;
        for (const auto& row : values.rows) {
            cells += static_cast<std::size_t>(
                std::count_if(row.begin(), row.end(), [](const Cell& c) { return !nivora::xlsx::is_empty(c); }));
        }
        watch.print();
        if (cells == 0) {
            return 1;
        }
    } else if (op == "append") {
        nivora::xlsx::Workbook book = nivora::xlsx::Workbook::load(path);
        const auto extra = ledger_rows(APPEND_REPEATS);
        std::vector<std::pair<double, double>> times;
        for (const auto& row : extra) {
            const auto start = Clock::now();
            const double cpu = cpu_ms();
            append_ledger_row(book.active_sheet(), row);
            nivora::utils::atomic_write_with(path, [&](const fs::path& tmp) { book.save(tmp); });
            times.emplace_back(ms_since(start), cpu_ms() - cpu);
        }
        std::sort(times.begin(), times.end());
        std::printf("%.3f %.3f\n", times[times.size() / 2].first, times[times.size() / 2].second);
    } else {
        return 2;
    }
    return 0;
}

// ---- parent side ----

const char* OPENPYXL = R"(
import json, os, sys, time, openpyxl
from openpyxl.styles import Alignment, Font
op, path = sys.argv[1], sys.argv[2]
if op == 'create':
    rows = json.load(open(sys.argv[3], encoding='utf-8'))
    headers = rows.pop(0)
    widths = [24, 12, 18, 24, 28, 12, 30, 18, 20]
    start, cpu = time.perf_counter(), time.process_time()
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = '输出历史'
    ws.append(headers)
    for c in range(1, len(headers) + 1):
        cell = ws.cell(row=1, column=c)
        cell.font = Font(bold=True)
        cell.alignment = Alignment(horizontal='center', vertical='center')
        ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width = widths[c - 1]
    ws.freeze_panes = 'A2'
    # The row number is counted, as openpyxl users do: ws.max_row scans every
    # row it has, and asking it per row would make the loop quadratic.
    for r, row in enumerate(rows, start=2):
        ws.append(row)
        for c in (3, 4, 8):
            ws.cell(row=r, column=c).number_format = '@'
    wb.save(path + '.tmp')
    os.replace(path + '.tmp', path)
    print('%.3f %.3f' % ((time.perf_counter() - start) * 1000, (time.process_time() - cpu) * 1000))
elif op == 'read':
    start, cpu = time.perf_counter(), time.process_time()
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    rows = list(wb.active.iter_rows(values_only=True))
    wb.close()
    print('%.3f %.3f' % ((time.perf_counter() - start) * 1000, (time.process_time() - cpu) * 1000))
elif op == 'append':
    wb = openpyxl.load_workbook(path)
    ws = wb.active
    times = []
    for i in range(int(sys.argv[3])):
        start, cpu = time.perf_counter(), time.process_time()
        ws.append(['杭州某某网络有限公司', '王五', '13800000001', '', '', '已发送申请', '', '13800000001',
                   '2024-03-15 10:00:00'])
        r = ws.max_row
        for c in (3, 4, 8):
            ws.cell(row=r, column=c).number_format = '@'
        wb.save(path + '.tmp')
        os.replace(path + '.tmp', path)
        times.append(((time.perf_counter() - start) * 1000, (time.process_time() - cpu) * 1000))
    times.sort()
    print('%.3f %.3f' % times[len(times) // 2])
)";

struct Run {
    double op_ms = 0;       // as the child measured the operation itself
    double op_cpu_ms = 0;   // the operation's CPU time
    double process_ms = 0;  // the whole child process, start-up included
    double peak_mb = 0;
};

Run spawn(const std::vector<std::string>& args)
{
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror("execv");
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n = 0;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.process_ms = ms_since(start);
    run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        std::cerr << "child failed: " << args[0] << " " << args[1] << "\n";
        std::exit(1);
    }
    std::sscanf(text.c_str(), "%lf %lf", &run.op_ms, &run.op_cpu_ms);
    return run;
}

// The best of a few runs: the machine is shared and noisy.
Run best_of(int times, const std::vector<std::string>& args)
{
    Run best;
    for (int i = 0; i < times; ++i) {
        const Run r = spawn(args);
        if (i == 0 || r.op_ms < best.op_ms) {
            best.op_ms = r.op_ms;
        }
        if (i == 0 || r.op_cpu_ms < best.op_cpu_ms) {
            best.op_cpu_ms = r.op_cpu_ms;
        }
        if (i == 0 || r.process_ms < best.process_ms) {
            best.process_ms = r.process_ms;
        }
        best.peak_mb = std::max(best.peak_mb, r.peak_mb);
    }
    return best;
}

void report(const char* name, const Run& ours, const Run& theirs, double target)
{
    const double wall = theirs.op_ms / ours.op_ms;
    const double cpu = theirs.op_cpu_ms / ours.op_cpu_ms;
    std::printf("%-26s wall %7.1f / %7.1f ms = %5.1fx  cpu %7.1f / %7.1f ms = %5.1fx  %s (target %.0fx)\n", name,
                ours.op_ms, theirs.op_ms, wall, ours.op_cpu_ms, theirs.op_cpu_ms, cpu,
                std::min(wall, cpu) >= target ? "ok  " : "MISS", target);
    std::printf("%-26s whole process %7.1f / %7.1f ms = %5.1fx  peak memory %6.1f / %6.1f MB = %.2f\n", "",
                ours.process_ms, theirs.process_ms, theirs.process_ms / ours.process_ms, ours.peak_mb, theirs.peak_mb,
                ours.peak_mb / theirs.peak_mb);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0) {
        return child(argv[2], argv[3], std::stoul(argv[4]));
    }
    const std::size_t rows = argc >= 2 ? std::stoul(argv[1]) : 3000;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path dir = fs::temp_directory_path() / ("nivora-xlsx-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string ours = (dir / "ours.xlsx").string();
    const std::string theirs = (dir / "openpyxl.xlsx").string();
    const std::string script = (dir / "bench.py").string();
    const std::string data = (dir / "rows.json").string();
    std::ofstream(script) << OPENPYXL;
    nlohmann::json table = nlohmann::json::array();
    table.push_back(HEADERS);
    for (const auto& r : ledger_rows(rows)) {
        table.push_back(r);
    }
    std::ofstream(data) << table.dump();
    const std::string n = std::to_string(rows);
    const std::string py = "/usr/bin/python3";

    std::printf("%zu rows x 9 columns; ours / openpyxl, best of 3 child processes each\n", rows);
    const Run create_ours = best_of(3, {self, "--child", "create", ours, n});
    const Run create_py = best_of(3, {py, script, "create", theirs, data});
    report("create the table", create_ours, create_py, 10);

    const Run read_ours = best_of(3, {self, "--child", "read", ours, n});
    const Run read_py = best_of(3, {py, script, "read", ours});
    report("read (inline strings)", read_ours, read_py, 10);
    const Run read_ours_sst = best_of(3, {self, "--child", "read", theirs, n});
    const Run read_py_sst = best_of(3, {py, script, "read", theirs});
    report("read (shared strings)", read_ours_sst, read_py_sst, 10);

    const Run append_ours = best_of(3, {self, "--child", "append", ours, n});
    const Run append_py = best_of(3, {py, script, "append", theirs, std::to_string(APPEND_REPEATS)});
    report("append+save, held", append_ours, append_py, 20);
    std::printf("(append: median of %d saves per process; whole process includes the first load)\n", APPEND_REPEATS);
    std::printf("file sizes: ours %.0f KB, openpyxl %.0f KB\n", static_cast<double>(fs::file_size(ours)) / 1024,
                static_cast<double>(fs::file_size(theirs)) / 1024);
    fs::remove_all(dir);
    return 0;
}
