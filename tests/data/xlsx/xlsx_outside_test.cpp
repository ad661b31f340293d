// Proof from tools nobody here wrote: openpyxl and LibreOffice read what the
// workbook layer writes, and the layer reads and edits what they write.

#include "data/xlsx/workbook.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace nivora::xlsx {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const char* PYTHON = "/usr/bin/python3";

int run(const std::string& command, std::string* output = nullptr)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) {
        return -1;
    }
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe.get())) {
        out.append(buf, n);
    }
    const int status = pclose(pipe.release());
    if (output != nullptr) {
        *output = out;
    }
    return status;
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A workbook as openpyxl made it: a first, active sheet with shared strings,
// a phone typed as a number, a formula, dates, a boolean, a blank row and a
// remark-only row; and a second sheet that edits must leave alone.
const char* MAKE_SOURCE = R"(
import datetime, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '名单'
ws.append(['公司名称', '姓名', '电话号码', '其他电话号码', '备注'])
ws.append(['  北京某某科技有限公司 ', '张三', 13800000001, '13900000002', '老客户'])
ws.append([None] * 5)
ws.append(['上海某某贸易', '李四', '13700000003', None, '已联系'])
ws.append([None, None, None, None, '只有备注'])
ws['F2'] = '=B2&"先生"'
ws['G2'] = datetime.datetime(2024, 3, 15, 9, 30)
ws['H2'] = True
ws['I2'] = datetime.date(2024, 3, 16)
# A row formatted ahead below the data: hidden, 0.75 pt high, folded into a group.
ws.row_dimensions[6].hidden = True
ws.row_dimensions[6].height = 0.75
ws.row_dimensions[6].outlineLevel = 1
other = wb.create_sheet('备注页')
other['A1'] = '保留我'
other['B2'] = 3.5
other['C3'] = '=B2*2'
wb.save(sys.argv[1])
)";

// Everything openpyxl sees in a file, as JSON.
const char* DUMP = R"(
import datetime, json, sys, openpyxl
def val(v):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return v.isoformat()
    return v
out = {}
for path in sys.argv[2:]:
    wb = openpyxl.load_workbook(path)
    ws = wb.active
    d = {'sheetnames': wb.sheetnames, 'active': ws.title, 'freeze': ws.freeze_panes, 'widths': {}, 'sheets': {},
         'cells': {}}
    for col in 'ABCDEFGHI':
        if col in ws.column_dimensions and ws.column_dimensions[col].customWidth:
            d['widths'][col] = ws.column_dimensions[col].width
    for s in wb.worksheets:
        d['sheets'][s.title] = [[val(c) for c in row] for row in s.iter_rows(values_only=True)]
    for row in ws.iter_rows(min_row=1, max_row=min(ws.max_row, 8)):
        for c in row:
            d['cells'][c.coordinate] = {'bold': bool(c.font.b), 'h': c.alignment.horizontal,
                                        'v': c.alignment.vertical, 'fmt': c.number_format}
    ro = openpyxl.load_workbook(path, data_only=True, read_only=True)
    d['values'] = [[val(c) for c in row] for row in ro.active.iter_rows(values_only=True)]
    d['ro_max_row'] = ro.active.max_row
    d['hidden_rows'] = sorted(r for r, dim in ws.row_dimensions.items() if dim.hidden or (dim.height or 15) < 1)
    out[path] = d
json.dump(out, open(sys.argv[1], 'w'), ensure_ascii=False)
)";

std::vector<std::vector<std::string>> parse_csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n') {
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

const std::vector<std::string> HEADERS = {"公司名称", "姓名",     "电话号码",     "其他电话号码", "备注",
                                          "执行状态", "失败原因", "实际使用号码", "处理时间"};
const std::vector<double> WIDTHS = {24, 12, 18, 24, 28, 12, 30, 18, 20};

class XlsxOutside : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = std::make_unique<test::TempDir>();
        const fs::path& d = dir_->path();
        has_openpyxl_ = run(std::string(PYTHON) + " -c 'import openpyxl'") == 0;
        has_soffice_ = run("command -v soffice") == 0;
        if (!has_openpyxl_) {
            return;
        }
        write_our_ledger(d / "ours_new.xlsx");

        // The foreign files: openpyxl's, and LibreOffice's re-save of it
        // (which adds the cached values of formulas).
        write_file(d / "make.py", MAKE_SOURCE);
        ASSERT_EQ(run(std::string(PYTHON) + " " + quote(d / "make.py") + " " + quote(d / "py_src.xlsx"), &log_), 0)
            << log_;
        if (has_soffice_) {
            fs::create_directories(d / "lo");
            soffice("--convert-to xlsx --outdir " + quote(d / "lo") + " " + quote(d / "py_src.xlsx"));
            ASSERT_TRUE(fs::exists(d / "lo" / "py_src.xlsx")) << log_;
            fs::rename(d / "lo" / "py_src.xlsx", d / "lo_src.xlsx");
        }

        std::vector<std::string> sources = {"py_src"};
        if (has_soffice_) {
            sources.push_back("lo_src");
        }
        for (const std::string& src : sources) {
            edit(d / (src + ".xlsx"), d / (src + "_edited.xlsx"));
            Workbook book = Workbook::load(d / (src + ".xlsx"));
            Sheet& sheet = book.active_sheet();
            sheet.delete_row_range(2, sheet.last_used_row());
            book.save(d / (src + "_cleared.xlsx"));
        }

        std::string files;
        for (const char* f : {"ours_new", "py_src_edited", "py_src_cleared", "lo_src_edited", "lo_src_cleared"}) {
            if (fs::exists(d / (std::string(f) + ".xlsx"))) {
                files += " " + quote(d / (std::string(f) + ".xlsx"));
            }
        }
        write_file(d / "dump.py", DUMP);
        ASSERT_EQ(run(std::string(PYTHON) + " " + quote(d / "dump.py") + " " + quote(d / "dump.json") + files, &log_),
                  0)
            << log_;
        const json all = json::parse(read_file(d / "dump.json"));
        for (auto it = all.begin(); it != all.end(); ++it) {
            dumps_[fs::path(it.key()).stem().string()] = it.value();
        }
        if (has_soffice_) {
            // One start of LibreOffice for every file it has to read.
            fs::create_directories(d / "csv");
            soffice("--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir " + quote(d / "csv") + files);
        }
    }

    static void TearDownTestSuite() { dir_.reset(); }

    static void soffice(const std::string& args)
    {
        const fs::path profile = dir_->path() / "lo-profile";
        run("timeout 300 soffice -env:UserInstallation=file://" + profile.string() + " --headless --norestore " + args,
            &log_);
    }

    static void write_our_ledger(const fs::path& path)
    {
        Workbook book = Workbook::create("输出结果");
        Sheet& sheet = book.active_sheet();
        std::vector<Cell> header(HEADERS.begin(), HEADERS.end());
        sheet.append_row(header);
        for (std::size_t c = 1; c <= HEADERS.size(); ++c) {
            sheet.set_bold_centred(1, c);
            sheet.set_column_width(c, WIDTHS[c - 1]);
        }
        sheet.freeze_panes(1, 0);
        const std::vector<std::vector<std::string>> rows = {
            {"深圳某某电子有限公司", "王五", "13800000001", "13900000002 13700000003", "  新客户  ", "已发送申请", "",
             "13800000001", "2024-03-15 10:00:00"},
            {"杭州某某网络", "赵六", "0571-88888888", "", "", "查无此人", "号码不存在", "", "2024-03-15 10:05:00"},
        };
        for (const auto& texts : rows) {
            const std::size_t r = sheet.append_row(std::vector<Cell>(texts.begin(), texts.end()));
            for (std::size_t c : {3, 4, 8}) {
                sheet.set_text_format(r, c);
            }
        }
        book.save(path);
    }

    static void edit(const fs::path& from, const fs::path& to)
    {
        Workbook book = Workbook::load(from);
        Sheet& sheet = book.active_sheet();
        const std::size_t r = sheet.append_row(
            {std::string("广州某某"), std::string("王五"), std::string("13600000004"), Cell{}, std::string("新增")});
        sheet.set_text_format(r, 3);
        sheet.set_text_format(r, 4);
        sheet.delete_rows({3});  // the blank row
        book.save(to);
    }

    void SetUp() override
    {
        if (!has_openpyxl_) {
            GTEST_SKIP() << "python3 with openpyxl is not installed";
        }
    }

    static std::vector<std::vector<std::string>> csv(const std::string& stem)
    {
        return parse_csv(read_file(dir_->path() / "csv" / (stem + ".csv")));
    }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline bool has_openpyxl_ = false;
    static inline bool has_soffice_ = false;
    static inline std::string log_;
    static inline std::map<std::string, json> dumps_;
};

TEST_F(XlsxOutside, OpenpyxlReadsOurLedger)
{
    const json& d = dumps_.at("ours_new");
    EXPECT_EQ(d["sheetnames"], json::array({"输出结果"}));
    EXPECT_EQ(d["freeze"], "A2");
    const char* letters = "ABCDEFGHI";
    for (std::size_t c = 0; c < WIDTHS.size(); ++c) {
        EXPECT_EQ(d["widths"][std::string(1, letters[c])], WIDTHS[c]) << letters[c];
    }
    for (std::size_t c = 0; c < HEADERS.size(); ++c) {
        const json& cell = d["cells"][std::string(1, letters[c]) + "1"];
        EXPECT_TRUE(cell["bold"].get<bool>()) << letters[c];
        EXPECT_EQ(cell["h"], "center");
        EXPECT_EQ(cell["v"], "center");
        EXPECT_EQ(d["values"][0][c], HEADERS[c]);
    }
    for (const char* ref : {"C2", "D2", "H2", "C3", "D3", "H3"}) {
        EXPECT_EQ(d["cells"][ref]["fmt"], "@") << ref;
        EXPECT_FALSE(d["cells"][ref]["bold"].get<bool>()) << ref;
    }
    for (const char* ref : {"A2", "E2", "I3"}) {
        EXPECT_EQ(d["cells"][ref]["fmt"], "General") << ref;
    }
    // Read-only mode trusts <dimension>: a wrong one would hide rows.
    EXPECT_EQ(d["ro_max_row"], 3);
    EXPECT_EQ(d["values"][1][2], "13800000001");
    EXPECT_EQ(d["values"][1][4], "  新客户  ");
    EXPECT_EQ(d["values"][2][6], "号码不存在");
    EXPECT_TRUE(d["values"][2][3].is_null());
}

TEST_F(XlsxOutside, LibreOfficeReadsOurLedger)
{
    if (!has_soffice_) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    const auto rows = csv("ours_new");
    ASSERT_EQ(rows.size(), 3u) << log_;
    EXPECT_EQ(rows[0], HEADERS);
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"深圳某某电子有限公司", "王五", "13800000001", "13900000002 13700000003",
                                        "  新客户  ", "已发送申请", "", "13800000001", "2024-03-15 10:00:00"}));
    EXPECT_EQ(rows[2][2], "0571-88888888");
}

TEST_F(XlsxOutside, WeReadWhatOpenpyxlAndLibreOfficeWrite)
{
    std::vector<std::string> sources = {"py_src"};
    if (has_soffice_) {
        sources.push_back("lo_src");
    }
    for (const std::string& src : sources) {
        SCOPED_TRACE(src);
        const fs::path path = dir_->path() / (src + ".xlsx");
        for (bool streamed : {true, false}) {
            SCOPED_TRACE(streamed ? "read_values" : "Workbook::load");
            std::function<Cell(std::size_t, std::size_t)> at;
            std::size_t last = 0;
            SheetValues values;
            std::optional<Workbook> book;
            if (streamed) {
                values = read_values(path);
                EXPECT_EQ(values.title, "名单");
                at = [&](std::size_t r, std::size_t c) { return values.at(r, c); };
                last = values.last_used_row;
            } else {
                book.emplace(Workbook::load(path));
                EXPECT_EQ(book->sheet_titles(), (std::vector<std::string>{"名单", "备注页"}));
                at = [&](std::size_t r, std::size_t c) { return book->active_sheet().cell(r, c); };
                last = book->active_sheet().last_used_row();
            }
            EXPECT_EQ(last, 5u);
            EXPECT_EQ(cell_text(at(1, 3)), "电话号码");
            EXPECT_EQ(at(2, 1), Cell(std::string("  北京某某科技有限公司 ")));
            EXPECT_EQ(cell_text(at(2, 1)), "北京某某科技有限公司");
            EXPECT_EQ(at(2, 3), Cell(13800000001.0));
            EXPECT_EQ(cell_text(at(2, 3)), "13800000001");
            EXPECT_EQ(cell_text(at(2, 4)), "13900000002");
            // openpyxl stores no computed value; LibreOffice does.
            EXPECT_EQ(at(2, 6), src == "lo_src" ? Cell(std::string("张三先生")) : Cell{});
            EXPECT_EQ(at(2, 7), Cell(DateTime{2024, 3, 15, 9, 30, 0, 0, true}));
            EXPECT_EQ(at(2, 8), Cell(true));
            EXPECT_EQ(at(2, 9), Cell(DateTime{2024, 3, 16, 0, 0, 0, 0, true}));
            for (std::size_t c = 1; c <= 5; ++c) {
                EXPECT_EQ(at(3, c), Cell{}) << c;
            }
            EXPECT_EQ(cell_text(at(4, 3)), "13700000003");
            EXPECT_EQ(at(5, 1), Cell{});
            EXPECT_EQ(cell_text(at(5, 5)), "只有备注");
        }
    }
}

TEST_F(XlsxOutside, EditsKeepTheOtherSheetsOfForeignFiles)
{
    std::vector<std::string> sources = {"py_src"};
    if (has_soffice_) {
        sources.push_back("lo_src");
    }
    for (const std::string& src : sources) {
        SCOPED_TRACE(src);
        const json& edited = dumps_.at(src + "_edited");
        EXPECT_EQ(edited["sheetnames"], json::array({"名单", "备注页"}));
        const json& other = edited["sheets"]["备注页"];
        EXPECT_EQ(other[0][0], "保留我");
        EXPECT_EQ(other[1][1], 3.5);
        EXPECT_EQ(other[2][2], "=B2*2");
        const json& rows = edited["sheets"]["名单"];
        ASSERT_EQ(rows.size(), 5u) << rows.dump();
        EXPECT_EQ(rows[1][1], "张三");
        EXPECT_EQ(rows[1][5], "=B2&\"先生\"");
        EXPECT_EQ(rows[2][1], "李四");
        EXPECT_EQ(rows[3][4], "只有备注");
        EXPECT_EQ(rows[4][0], "广州某某");
        EXPECT_EQ(rows[4][2], "13600000004");
        EXPECT_EQ(edited["cells"]["C5"]["fmt"], "@");
        EXPECT_EQ(edited["ro_max_row"], 5);
        // The appended row took the place of the hidden one and is seen.
        EXPECT_EQ(edited["hidden_rows"], json::array()) << edited["hidden_rows"].dump();

        const json& cleared = dumps_.at(src + "_cleared");
        EXPECT_EQ(cleared["sheets"]["名单"].size(), 1u);
        EXPECT_EQ(cleared["sheets"]["名单"][0][0], "公司名称");
        EXPECT_EQ(cleared["sheets"]["备注页"][0][0], "保留我");

        if (has_soffice_) {
            const auto rows_lo = csv(src + "_edited");
            ASSERT_EQ(rows_lo.size(), 5u) << log_;
            EXPECT_EQ(rows_lo[4][0], "广州某某");
            EXPECT_EQ(rows_lo[4][2], "13600000004");
            EXPECT_EQ(rows_lo[2][1], "李四");
            EXPECT_EQ(csv(src + "_cleared").size(), 1u);
        }
    }
}

}  // namespace
}  // namespace nivora::xlsx
