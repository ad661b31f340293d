#include "data/xlsx/cell.h"
#include "data/xlsx/workbook.h"

#include "support/temp_dir.h"
#include "utils/text.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace nivora::xlsx {
namespace {

using test::package;
using test::PackageSpec;
using test::TempDir;
using test::worksheet;
using test::write_zip;

std::string text_of(const Cell& c) { return cell_text(c); }

DateTime date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime{y, mo, d, h, mi, s, 0, true}; }

// ---- values and addresses ----

TEST(XlsxCell, TextRuleForEveryKindOfValue)
{
    struct Case {
        Cell cell;
        std::string text;
    };
    const Case cases[] = {
        {std::monostate{}, ""},
        {13800000001.0, "13800000001"},
        {1.38e10, "13800000000"},
        {-0.0, "0"},
        {42.0, "42"},
        {3.25, "3.25"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {1e20, "100000000000000000000"},
        // Only the 15 significant digits Excel shows: never digits the file does not hold.
        {3.1010119560823098e+17, "310101195608231000"},
        {-123456789012345678.0, "-123456789012346000"},
        {0.1 + 0.2, "0.3"},
        {1234567.891, "1234567.891"},
        {2.5e-7, "2.5e-07"},
        {0.000123, "0.000123"},
        {std::string("  北京某某公司\u3000\u00a0"), "北京某某公司"},
        {std::string("\t张三 \n"), "张三"},
        {true, "TRUE"},
        {false, "FALSE"},
        {date(2024, 3, 5, 9, 7, 1), "2024-03-05 09:07:01"},
        {DateTime{0, 0, 0, 6, 30, 0, 0, false}, "06:30:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(c.cell), c.text) << c.text;
    }
}

TEST(XlsxCell, SerialDatesFollowExcelIncludingTheFake1900LeapDay)
{
    struct Case {
        double serial;
        bool date1904;
        DateTime expected;
    };
    const Case cases[] = {
        {1, false, date(1900, 1, 1)},
        {59, false, date(1900, 2, 28)},
        {60, false, date(1900, 2, 28)},  // Excel's 1900-02-29, which never was
        {61, false, date(1900, 3, 1)},
        {45366.5, false, date(2024, 3, 15, 12)},
        {45366.999999, false, date(2024, 3, 15, 23, 59, 59) /* ms checked below */},
        {0, true, DateTime{0, 0, 0, 0, 0, 0, 0, false}},
        {1461, true, date(1908, 1, 1)},
        {43905.0, true, date(2024, 3, 16)},
    };
    for (const Case& c : cases) {
        DateTime got;
        ASSERT_TRUE(serial_to_date_time(c.serial, c.date1904, got)) << c.serial;
        DateTime want = c.expected;
        if (c.serial == 45366.999999) {
            want.millisecond = got.millisecond;
        }
        EXPECT_EQ(got, want) << c.serial;
    }
    DateTime got;
    EXPECT_FALSE(serial_to_date_time(1e12, false, got));
    EXPECT_FALSE(serial_to_date_time(NAN, false, got));
    for (const DateTime& dt : {date(1900, 1, 1), date(1900, 3, 1), date(2024, 2, 29, 13, 14, 15)}) {
        for (bool b1904 : {false, true}) {
            if (b1904 && dt.year < 1904) {
                continue;
            }
            DateTime back;
            ASSERT_TRUE(serial_to_date_time(date_time_to_serial(dt, b1904), b1904, back));
            EXPECT_EQ(back, dt);
        }
    }
}

TEST(XlsxCell, CellAddresses)
{
    EXPECT_EQ(column_name(1), "A");
    EXPECT_EQ(column_name(26), "Z");
    EXPECT_EQ(column_name(27), "AA");
    EXPECT_EQ(column_name(16384), "XFD");
    std::size_t col = 0, row = 0;
    ASSERT_TRUE(parse_cell_ref("XFD1048576", col, row));
    EXPECT_EQ(col, 16384u);
    EXPECT_EQ(row, 1048576u);
    ASSERT_TRUE(parse_cell_ref("ab12", col, row));
    EXPECT_EQ(col, 28u);
    for (const char* bad : {"", "A", "12", "A0", "XFE1", "A1048577", "$A$1", "A1B", "AAAA1"}) {
        EXPECT_FALSE(parse_cell_ref(bad, col, row)) << bad;
    }
}

// ---- our own files ----

std::vector<Cell> texts(std::initializer_list<const char*> items)
{
    std::vector<Cell> out;
    for (const char* s : items) {
        out.emplace_back(std::string(s));
    }
    return out;
}

TEST(XlsxWorkbook, NewWorkbookRoundTripsEveryKindOfValue)
{
    TempDir dir;
    const auto path = dir / u8"新表.xlsx";
    Workbook book = Workbook::create("输出结果");
    Sheet& sheet = book.active_sheet();
    EXPECT_EQ(sheet.last_used_row(), 0u);
    EXPECT_EQ(sheet.append_row(texts({"公司名称", "姓名", "电话号码"})), 1u);
    const std::vector<Cell> row2 = {std::string("  空格在两边  "),
                                    13800000001.0,
                                    true,
                                    date(2024, 1, 2, 3, 4, 5),
                                    std::string("控制\x01字符与 _x0041_ 字面"),
                                    std::monostate{},
                                    std::string("尾")};
    EXPECT_EQ(sheet.append_row(row2), 2u);
    book.save(path);

    const SheetValues values = read_values(path);
    EXPECT_EQ(values.title, "输出结果");
    EXPECT_EQ(values.last_used_row, 2u);
    ASSERT_EQ(values.rows.size(), 2u);
    EXPECT_EQ(values.at(1, 3), Cell(std::string("电话号码")));
    for (std::size_t c = 0; c < row2.size(); ++c) {
        EXPECT_EQ(values.at(2, c + 1), row2[c]) << "column " << c + 1;
    }
    Workbook again = Workbook::load(path);
    EXPECT_EQ(again.sheet_titles(), std::vector<std::string>{"输出结果"});
    for (std::size_t c = 0; c < row2.size(); ++c) {
        EXPECT_EQ(again.active_sheet().cell(2, c + 1), row2[c]) << "column " << c + 1;
    }
    EXPECT_EQ(again.active_sheet().row_values(2, 3), (std::vector<Cell>{row2[0], row2[1], row2[2]}));
}

TEST(XlsxWorkbook, WritesAValidPackage)
{
    TempDir dir;
    const auto path = dir / "a.xlsx";
    Workbook book = Workbook::create("Sheet");
    Sheet& sheet = book.active_sheet();
    sheet.append_row(texts({"a", "b"}));
    sheet.set_bold_centred(1, 1);
    sheet.set_column_width(2, 18);
    sheet.freeze_panes(1);
    sheet.append_row({std::string("x"), 5.0});
    sheet.set_text_format(2, 2);
    book.save(path);

    const auto names = test::entry_names(path);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "[Content_Types].xml");
    const std::string types = test::entry_text(path, "[Content_Types].xml");
    EXPECT_NE(types.find("/xl/workbook.xml"), std::string::npos);
    EXPECT_NE(types.find("/xl/worksheets/sheet1.xml"), std::string::npos);
    EXPECT_NE(types.find("/xl/styles.xml"), std::string::npos);

    const std::string xml = test::entry_text(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("<dimension ref=\"A1:B2\"/>"), std::string::npos) << xml;
    // Schema order: dimension, sheetViews, cols, sheetData.
    const auto dim = xml.find("<dimension"), views = xml.find("<sheetViews"), cols = xml.find("<cols"),
               data = xml.find("<sheetData");
    EXPECT_LT(dim, views);
    EXPECT_LT(views, cols);
    EXPECT_LT(cols, data);
    EXPECT_NE(xml.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                       "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"),
              std::string::npos)
        << xml;

    const std::string styles = test::entry_text(path, "xl/styles.xml");
    EXPECT_NE(styles.find("<fills count=\"2\">"), std::string::npos);
    EXPECT_NE(styles.find("<fonts count=\"2\">"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    EXPECT_NE(styles.find("<cellXfs count=\"3\">"), std::string::npos) << styles;
    EXPECT_NE(styles.find("numFmtId=\"49\""), std::string::npos);
    EXPECT_NE(styles.find("<alignment horizontal=\"center\" vertical=\"center\"/>"), std::string::npos);

    Workbook again = Workbook::load(path);
    EXPECT_EQ(again.active_sheet().column_width(2), 18.0);
    EXPECT_EQ(again.active_sheet().column_width(1), std::nullopt);
}

TEST(XlsxWorkbook, StylesAreReusedNotMultiplied)
{
    TempDir dir;
    Workbook book = Workbook::create("S");
    Sheet& sheet = book.active_sheet();
    for (int i = 0; i < 50; ++i) {
        const std::size_t r = sheet.append_row(texts({"a", "b", "c"}));
        sheet.set_text_format(r, 2);
        sheet.set_text_format(r, 3);
        sheet.set_bold_centred(r, 1);
    }
    book.save(dir / "a.xlsx");
    Workbook again = Workbook::load(dir / "a.xlsx");
    again.active_sheet().set_text_format(1, 2);
    again.active_sheet().set_bold_centred(1, 1);
    again.save(dir / "b.xlsx");
    EXPECT_NE(test::entry_text(dir / "b.xlsx", "xl/styles.xml").find("<cellXfs count=\"3\">"), std::string::npos);
}

TEST(XlsxWorkbook, ColumnWidthSplitsAnExistingRange)
{
    TempDir dir;
    const auto path = dir / "cols.xlsx";
    write_zip(path, package({.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                                                        "<cols><col min=\"1\" max=\"5\" width=\"9\" style=\"0\"/>"
                                                        "</cols>")}}}));
    Workbook book = Workbook::load(path);
    book.active_sheet().set_column_width(3, 30.5);
    book.save(dir / "out.xlsx");
    Workbook again = Workbook::load(dir / "out.xlsx");
    const Sheet& s = again.active_sheet();
    EXPECT_EQ(s.column_width(1), 9.0);
    EXPECT_EQ(s.column_width(2), 9.0);
    EXPECT_EQ(s.column_width(3), 30.5);
    EXPECT_EQ(s.column_width(4), 9.0);
    EXPECT_EQ(s.column_width(5), 9.0);
    EXPECT_EQ(s.column_width(6), std::nullopt);
}

TEST(XlsxWorkbook, RepeatedSavesOfALongSheetStayExact)
{
    // Saves reuse the deflated rows that did not change. After every kind of
    // edit the sheet must be exactly what a workbook that went through the
    // same edits and is saved once writes.
    using Edit = std::function<void(Sheet&)>;
    auto add = [](int from, int count) {
        return [=](Sheet& sheet) {
            for (int i = from; i < from + count; ++i) {
                sheet.append_row({std::string("公司") + std::to_string(i), static_cast<double>(i),
                                  std::string("备注 ") + std::to_string(i * 7)});
            }
        };
    };
    const std::vector<std::pair<std::string, Edit>> edits = {
        {"700 rows", add(0, 700)},
        {"one appended row", add(700, 1)},
        {"a format in the first block", [](Sheet& s) { s.set_text_format(5, 2); }},
        {"a header style in the last block", [](Sheet& s) { s.set_bold_centred(690, 1); }},
        {"a new cell far right", [](Sheet& s) { s.set_text_format(300, 12); }},
        {"deleted rows in three blocks",
         [](Sheet& s) {
             s.delete_rows({3, 300, 650});
         }},
        {"two hundred appended rows", add(1000, 200)},
        {"a frozen pane and a width",
         [](Sheet& s) {
             s.freeze_panes(1);
             s.set_column_width(2, 18);
         }},
        {"all but the first row deleted", [](Sheet& s) { s.delete_row_range(2, s.last_used_row()); }},
        {"rows again", add(2000, 3)},
    };
    TempDir dir;
    Workbook book = Workbook::create("台账");
    for (std::size_t step = 0; step < edits.size(); ++step) {
        SCOPED_TRACE(edits[step].first);
        edits[step].second(book.active_sheet());
        const auto path = dir / ("held" + std::to_string(step) + ".xlsx");
        book.save(path);

        Workbook replica = Workbook::create("台账");
        for (std::size_t k = 0; k <= step; ++k) {
            edits[k].second(replica.active_sheet());
        }
        const auto once = dir / ("once" + std::to_string(step) + ".xlsx");
        replica.save(once);
        ASSERT_EQ(test::entry_text(path, "xl/worksheets/sheet1.xml"),
                  test::entry_text(once, "xl/worksheets/sheet1.xml"));
        EXPECT_EQ(read_values(path).last_used_row, book.active_sheet().last_used_row());
    }
    EXPECT_EQ(book.active_sheet().last_used_row(), 4u);
    EXPECT_EQ(cell_text(book.active_sheet().cell(4, 1)), "公司2002");
}

// ---- foreign files ----

const char* STYLES_WITH_DATES =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"&quot;编号&quot;0\"/><numFmt numFmtId=\"166\" formatCode=\"[h]:mm:ss\"/>"
    "</numFmts><fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill></fills><borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "<xf numFmtId=\"166\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";

TEST(XlsxRead, ForeignCellsStringsDatesAndStructure)
{
    TempDir dir;
    const auto path = dir / "foreign.xlsx";
    const std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" uniqueCount=\"3\">"
        "<si><t>公司</t></si>"
        "<si><r><rPr><b/></rPr><t>张</t></r><r><t xml:space=\"preserve\"> 三</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ZHANG</t></rPh></si>"
        "<si><t>Tab_x0009_And_x005F_x0041_</t></si></sst>";
    // An "x:" prefix, a stale dimension, cells without addresses, and rows
    // the reader has to count for itself.
    const std::string sheet =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:dimension ref=\"A1\"/><x:sheetData>"
        "<x:row r=\"1\"><x:c t=\"s\"><x:v>0</x:v></x:c><x:c t=\"s\"><x:v>1</x:v></x:c><x:c t=\"s\"><x:v>2</x:v></x:c>"
        "</x:row>"
        "<x:row><x:c r=\"A2\"><x:v>1.3800000001E10</x:v></x:c><x:c r=\"C2\" s=\"1\"><x:v>45366</x:v></x:c>"
        "<x:c r=\"D2\" s=\"2\"><x:v>45366.25</x:v></x:c><x:c r=\"E2\" s=\"3\"><x:v>7</x:v></x:c>"
        "<x:c r=\"F2\" s=\"4\"><x:v>1.5</x:v></x:c><x:c r=\"G2\" t=\"str\"><x:f>A1&amp;\"x\"</x:f><x:v>公司x</x:v>"
        "</x:c><x:c r=\"H2\" t=\"e\"><x:f>1/0</x:f><x:v>#DIV/0!</x:v></x:c><x:c r=\"I2\" t=\"b\"><x:v>1</x:v></x:c>"
        "</x:row>"
        "<x:row r=\"4\"><x:c r=\"B4\" t=\"inlineStr\"><x:is><x:t> 内联 </x:t></x:is></x:c><x:c r=\"C4\" s=\"5\">"
        "<x:f>NOW()</x:f></x:c></x:row>"
        "<x:row r=\"6\" ht=\"20\" customHeight=\"1\"/>"
        "<x:row r=\"7\"><x:c r=\"B7\" s=\"1\"/></x:row>"
        "</x:sheetData></x:worksheet>";
    write_zip(path,
              package({.sheets = {{"其他", worksheet("<row r=\"1\"><c r=\"A1\"><v>9</v></c></row>")}, {"名单", sheet}},
                       .active = 1,
                       .styles = STYLES_WITH_DATES,
                       .shared_strings = sst}));

    const std::vector<Cell> row2 = {1.3800000001e10,
                                    std::monostate{},
                                    date(2024, 3, 15),
                                    date(2024, 3, 15, 6),
                                    7.0,
                                    1.5,
                                    std::string("公司x"),
                                    std::string("#DIV/0!"),
                                    true};
    auto check = [&](auto cell_at, std::size_t last_row) {
        EXPECT_EQ(cell_at(1, 1), Cell(std::string("公司")));
        EXPECT_EQ(cell_at(1, 2), Cell(std::string("张 三")));
        EXPECT_EQ(cell_at(1, 3), Cell(std::string("Tab\tAnd_x0041_")));
        for (std::size_t c = 0; c < row2.size(); ++c) {
            EXPECT_EQ(cell_at(2, c + 1), row2[c]) << "column " << c + 1;
        }
        EXPECT_EQ(text_of(cell_at(2, 1)), "13800000001");
        EXPECT_EQ(cell_at(4, 2), Cell(std::string(" 内联 ")));
        EXPECT_EQ(cell_at(4, 3), Cell{});  // a formula never calculated
        EXPECT_EQ(cell_at(3, 1), Cell{});
        EXPECT_EQ(last_row, 7u);  // an empty formatted cell counts; a bare row element does not
    };

    const SheetValues values = read_values(path);
    EXPECT_EQ(values.title, "名单");
    check([&](std::size_t r, std::size_t c) { return values.at(r, c); }, values.last_used_row);

    Workbook book = Workbook::load(path);
    EXPECT_EQ(book.active_index(), 1u);
    EXPECT_EQ(book.sheet_titles(), (std::vector<std::string>{"其他", "名单"}));
    const Sheet& sheet_in_book = book.active_sheet();
    check([&](std::size_t r, std::size_t c) { return sheet_in_book.cell(r, c); }, sheet_in_book.last_used_row());
}

TEST(XlsxRead, Date1904AndIsoDateCells)
{
    TempDir dir;
    const auto path = dir / "d.xlsx";
    write_zip(path, package({.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c>"
                                                        "<c r=\"B1\" s=\"1\"><v>1462</v></c>"
                                                        "<c r=\"C1\" t=\"d\"><v>2024-05-06T07:08:09</v></c></row>")}},
                             .workbook_extra = "<workbookPr date1904=\"1\"/>",
                             .styles = STYLES_WITH_DATES}));
    const SheetValues values = read_values(path);
    EXPECT_EQ(values.at(1, 1), Cell(DateTime{0, 0, 0, 0, 0, 0, 0, false}));
    EXPECT_EQ(values.at(1, 2), Cell(date(1908, 1, 2)));
    EXPECT_EQ(values.at(1, 3), Cell(date(2024, 5, 6, 7, 8, 9)));
    EXPECT_TRUE(Workbook::load(path).date1904());
}

TEST(XlsxRead, EveryFormOfXmlAWriterMayUse)
{
    TempDir dir;
    const std::string data =
        "<!-- made by hand --><?some-pi data?>"
        "<row r='1' spans = \"1:4\" ><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<b>&amp;]]></t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>&#x4E2D;&#25991;&lt;&gt;&quot;&apos;&amp;</t></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>line\r\nnext\rlast</t></is></c>"
        "<c\n r=\"D1\"\t><v>\n 42 \n</v></c></row>";
    const std::vector<Cell> expected = {std::string("<b>&amp;"), std::string("中文<>\"'&"),
                                        std::string("line\nnext\nlast"), 42.0};
    // The same sheet as UTF-8 with a byte-order mark, and as UTF-16.
    const std::string utf8 = "\xEF\xBB\xBF" + worksheet(data);
    std::string utf16 = "\xFF\xFE";
    for (char32_t cp : std::u32string(U"<?xml version=\"1.0\" encoding=\"UTF-16\"?>")) {
        utf16 += static_cast<char>(cp);
        utf16 += '\0';
    }
    std::string body = worksheet(data);
    body = body.substr(body.find("?>") + 2);
    for (char32_t cp : nivora::utils::code_points(body)) {
        utf16 += static_cast<char>(cp & 0xFF);
        utf16 += static_cast<char>(cp >> 8);
    }
    for (const auto& [name, sheet] : {std::pair<std::string, std::string>{"utf8", utf8}, {"utf16", utf16}}) {
        SCOPED_TRACE(name);
        write_zip(dir / (name + ".xlsx"), package({.sheets = {{"S", sheet}}}));
        const SheetValues values = read_values(dir / (name + ".xlsx"));
        for (std::size_t c = 0; c < expected.size(); ++c) {
            EXPECT_EQ(values.at(1, c + 1), expected[c]) << c + 1;
        }
        Workbook book = Workbook::load(dir / (name + ".xlsx"));
        EXPECT_EQ(book.active_sheet().row_values(1), expected);
    }
}

TEST(XlsxRead, StopsAfterTheRowsAskedFor)
{
    TempDir dir;
    const auto path = dir / "many.xlsx";
    std::string data;
    for (int r = 1; r <= 200; ++r) {
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c></row>";
    }
    write_zip(path, package({.sheets = {{"S", worksheet(data)}}}));
    ReadOptions options;
    options.max_rows = 50;
    const SheetValues some = read_values(path, options);
    EXPECT_FALSE(some.complete);
    EXPECT_EQ(some.rows.size(), 50u);
    EXPECT_EQ(some.last_used_row, 50u);
    const SheetValues all = read_values(path);
    EXPECT_TRUE(all.complete);
    EXPECT_EQ(all.last_used_row, 200u);
    EXPECT_EQ(all.at(200, 1), Cell(200.0));
    EXPECT_EQ(all.at(201, 1), Cell{});
}

// ---- editing a foreign file ----

TEST(XlsxEdit, UnchangedPartsAreCopiedByteForByte)
{
    TempDir dir;
    const auto path = dir / "src.xlsx";
    auto entries =
        package({.sheets = {{"名单", worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
                            {"备注", worksheet("<row r=\"1\"><c r=\"A1\"><f>SUM(1,2)</f><v>3</v></c></row>", "",
                                               "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                                               "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>")}},
                 .styles = STYLES_WITH_DATES,
                 .shared_strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                   "main\"><si><t>公司名称</t></si></sst>"});
    entries.push_back({"docProps/custom.bin", std::string(300, 'z'), true});
    write_zip(path, entries);

    Workbook book = Workbook::load(path);
    Sheet& sheet = book.active_sheet();
    EXPECT_EQ(sheet.append_row(texts({"新公司", "李四"})), 2u);
    sheet.set_text_format(2, 2);
    book.save(dir / "out.xlsx");

    for (const char* part :
         {"xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
          "_rels/.rels", "docProps/custom.bin", "[Content_Types].xml"}) {
        EXPECT_EQ(test::raw_entry(path, part), test::raw_entry(dir / "out.xlsx", part)) << part;
    }
    EXPECT_EQ(test::entry_names(path), test::entry_names(dir / "out.xlsx"));
    const SheetValues values = read_values(dir / "out.xlsx");
    EXPECT_EQ(values.at(1, 1), Cell(std::string("公司名称")));
    EXPECT_EQ(values.at(2, 2), Cell(std::string("李四")));
}

TEST(XlsxEdit, AppendGoesAfterTheLastUsedRowNotTheDimension)
{
    TempDir dir;
    const auto path = dir / "src.xlsx";
    write_zip(path, package({.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                        "<row r=\"3\"><c r=\"B3\"><v>3</v></c></row>"
                                                        "<row r=\"9\" ht=\"30\" customHeight=\"1\"/>",
                                                        "<dimension ref=\"A1:Z500\"/>")}}}));
    Workbook book = Workbook::load(path);
    Sheet& sheet = book.active_sheet();
    EXPECT_EQ(sheet.last_used_row(), 3u);
    EXPECT_EQ(sheet.append_row({4.0}), 4u);
    EXPECT_EQ(sheet.append_row({5.0}), 5u);
    book.save(dir / "out.xlsx");
    const std::string xml = test::entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("<dimension ref=\"A1:B5\"/>"), std::string::npos) << xml;
    EXPECT_LT(xml.find("<row r=\"5\">"), xml.find("<row r=\"9\""));
    EXPECT_EQ(read_values(dir / "out.xlsx").last_used_row, 5u);
}

TEST(XlsxEdit, DeleteRowsRenumbersAndDropsTheCalcChain)
{
    TempDir dir;
    const auto path = dir / "src.xlsx";
    std::string data;
    for (int r = 1; r <= 8; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\" spans=\"1:2\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><f>A" +
                n + "*2</f><v>" + std::to_string(r * 2) + "</v></c></row>";
    }
    write_zip(path, package({.sheets = {{"S", worksheet(data)}, {"T", worksheet("")}},
                             .calc_chain = "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                           "main\"><c r=\"B1\" i=\"1\"/></calcChain>"}));
    Workbook book = Workbook::load(path);
    Sheet& sheet = book.active_sheet();
    sheet.delete_rows({7, 2, 4, 2, 99});
    EXPECT_EQ(sheet.last_used_row(), 5u);
    EXPECT_EQ(text_of(sheet.cell(2, 1)), "3");
    EXPECT_EQ(text_of(sheet.cell(3, 1)), "5");
    EXPECT_EQ(text_of(sheet.cell(5, 1)), "8");
    book.save(dir / "out.xlsx");

    const auto names = test::entry_names(dir / "out.xlsx");
    EXPECT_EQ(std::count(names.begin(), names.end(), "xl/calcChain.xml"), 0);
    EXPECT_EQ(test::entry_text(dir / "out.xlsx", "[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_EQ(test::entry_text(dir / "out.xlsx", "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    const SheetValues values = read_values(dir / "out.xlsx");
    std::vector<std::string> col_a;
    for (std::size_t r = 1; r <= values.last_used_row; ++r) {
        col_a.push_back(text_of(values.at(r, 1)));
        EXPECT_EQ(values.at(r, 2), Cell(std::stod(col_a.back()) * 2));
    }
    EXPECT_EQ(col_a, (std::vector<std::string>{"1", "3", "5", "6", "8"}));
    const std::string xml = test::entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("<row r=\"5\" spans=\"1:2\"><c r=\"A5\"><v>8</v></c><c r=\"B5\">"), std::string::npos) << xml;

    Workbook cleared = Workbook::load(dir / "out.xlsx");
    cleared.active_sheet().delete_row_range(2, cleared.active_sheet().last_used_row());
    EXPECT_EQ(cleared.active_sheet().last_used_row(), 1u);
    cleared.save(dir / "cleared.xlsx");
    EXPECT_EQ(read_values(dir / "cleared.xlsx").last_used_row, 1u);
    EXPECT_EQ(Workbook::load(dir / "cleared.xlsx").sheet_titles().size(), 2u);
}

TEST(XlsxEdit, AWorkbookWithoutStylesGetsThem)
{
    TempDir dir;
    const auto path = dir / "bare.xlsx";
    write_zip(path, package({.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>h</t></is>"
                                                        "</c></row>")}}}));
    Workbook book = Workbook::load(path);
    book.active_sheet().set_bold_centred(1, 1);
    book.active_sheet().freeze_panes(1);
    book.save(dir / "out.xlsx");
    const auto names = test::entry_names(dir / "out.xlsx");
    EXPECT_NE(std::find(names.begin(), names.end(), "xl/styles.xml"), names.end());
    EXPECT_NE(test::entry_text(dir / "out.xlsx", "[Content_Types].xml").find("/xl/styles.xml"), std::string::npos);
    EXPECT_NE(test::entry_text(dir / "out.xlsx", "xl/_rels/workbook.xml.rels").find("styles.xml"), std::string::npos);
    const std::string xml = test::entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("<c r=\"A1\" t=\"inlineStr\" s=\"1\">"), std::string::npos) << xml;
    EXPECT_EQ(read_values(dir / "out.xlsx").at(1, 1), Cell(std::string("h")));
}

TEST(XlsxEdit, ChartSheetIsNotEditable)
{
    TempDir dir;
    const auto path = dir / "chart.xlsx";
    auto entries = package({.sheets = {{"S", worksheet("")}}});
    // Point the only sheet at a chartsheet relationship.
    for (auto& e : entries) {
        if (e.name == "xl/_rels/workbook.xml.rels") {
            e.content.replace(e.content.find("/worksheet\""), 11, "/chartsheet\"");
        }
    }
    write_zip(path, entries);
    Workbook book = Workbook::load(path);
    try {
        book.active_sheet();
        FAIL() << "no error";
    } catch (const XlsxError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::not_worksheet);
    }
    // With nothing but a chart, reading says so instead of passing for an empty table.
    try {
        read_values(path);
        FAIL() << "read a chart as a table";
    } catch (const XlsxError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::not_worksheet);
        EXPECT_EQ(std::string(e.what()),
                  "工作簿里没有可读的普通表格（只有图表）。请在 Excel 中把数据放到普通工作表里，保存后再试：" +
                      path.string());
    }
}

TEST(XlsxWild, AnActiveChartSheetGivesWayToTheFirstWorksheet)
{
    TempDir dir;
    const auto path = dir / "chart-first.xlsx";
    auto entries = package({.sheets = {{"图表", worksheet("")},
                                       {"名单", worksheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>")},
                                       {"其他", worksheet("<row r=\"1\"><c r=\"A1\"><v>6</v></c></row>")}},
                            .active = 0});
    for (auto& e : entries) {
        if (e.name == "xl/_rels/workbook.xml.rels") {
            e.content.replace(e.content.find("/worksheet\""), 11, "/chartsheet\"");
        }
    }
    write_zip(path, entries);
    const SheetValues values = read_values(path);
    EXPECT_EQ(values.title, "名单");
    EXPECT_EQ(values.at(1, 1), Cell(5.0));
    Workbook book = Workbook::load(path);
    EXPECT_EQ(book.active_index(), 1u);
    EXPECT_EQ(book.active_sheet().append_row({7.0}), 2u);
    book.save(dir / "out.xlsx");
    EXPECT_EQ(read_values(dir / "out.xlsx").at(2, 1), Cell(7.0));
    EXPECT_EQ(Workbook::load(dir / "out.xlsx").sheet(2).cell(1, 1), Cell(6.0));
}

TEST(XlsxEdit, SaveToAnUnwritablePlaceRaisesAFileSystemErrorAndCanBeRepeated)
{
    TempDir dir;
    Workbook book = Workbook::create("S");
    book.active_sheet().append_row(texts({"x"}));
    EXPECT_THROW(book.save(dir / "missing-folder" / "a.xlsx"), std::filesystem::filesystem_error);
    book.save(dir / "a.xlsx");
    EXPECT_EQ(read_values(dir / "a.xlsx").at(1, 1), Cell(std::string("x")));
}

// ---- files from the wild ----

TEST(XlsxWild, PartNamesWithBackslashesReadAndSaveWithSlashes)
{
    TempDir dir;
    const auto path = dir / "hr.xlsx";
    auto entries = package({.sheets = {{"名单", worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t>"
                                                          "</is></c></row>")},
                                       {"备注", worksheet("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")}}});
    for (auto& e : entries) {
        std::replace(e.name.begin(), e.name.end(), '/', '\\');
    }
    write_zip(path, entries);
    const auto written = test::entry_names(path);
    ASSERT_NE(std::find(written.begin(), written.end(), "xl\\workbook.xml"), written.end());

    EXPECT_EQ(read_values(path).at(1, 1), Cell(std::string("姓名")));
    Workbook book = Workbook::load(path);
    EXPECT_EQ(book.active_sheet().append_row(texts({"张三"})), 2u);
    book.save(dir / "out.xlsx");
    const auto names = test::entry_names(dir / "out.xlsx");
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.find('\\') != n.npos; }));
    EXPECT_EQ(read_values(dir / "out.xlsx").at(2, 1), Cell(std::string("张三")));
    Workbook again = Workbook::load(dir / "out.xlsx");
    EXPECT_EQ(again.sheet(1).cell(1, 1), Cell(7.0));
}

TEST(XlsxWild, AnAppendedRowIsNeverHiddenByARowFormattedAhead)
{
    TempDir dir;
    const auto path = dir / "ledger.xlsx";
    write_zip(path, package({.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                        "<row r=\"2\" spans=\"1:3\" hidden=\"1\" ht=\"0.75\" "
                                                        "customHeight=\"1\" outlineLevel=\"2\" collapsed=\"1\"/>"
                                                        "<row r=\"3\" ht=\"0.75\" customHeight=\"1\"/>")}}}));
    Workbook book = Workbook::load(path);
    EXPECT_EQ(book.active_sheet().append_row(texts({"新行"})), 2u);
    book.save(dir / "out.xlsx");
    const std::string xml = test::entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"), std::string::npos) << xml;
    // Rows below the new one keep what their owner gave them.
    EXPECT_NE(xml.find("<row r=\"3\" ht=\"0.75\" customHeight=\"1\"/>"), std::string::npos) << xml;
    EXPECT_EQ(read_values(dir / "out.xlsx").at(2, 1), Cell(std::string("新行")));
}

// Both read paths, on one sheet row.
template <typename Check> void check_both_paths(const std::filesystem::path& path, Check check)
{
    {
        SCOPED_TRACE("values-only");
        const SheetValues values = read_values(path);
        check([&](std::size_t r, std::size_t c) { return values.at(r, c); });
    }
    {
        SCOPED_TRACE("editing");
        Workbook book = Workbook::load(path);
        const Sheet& sheet = book.active_sheet();
        check([&](std::size_t r, std::size_t c) { return sheet.cell(r, c); });
    }
}

TEST(XlsxWild, CellsReadAsExcelShowsThem)
{
    struct Case {
        const char* cell_xml;
        Cell value;
        std::string text;
    };
    const Case cases[] = {
        {"<c r=\"A1\"><v>3.1010119560823098E+17</v></c>", 3.1010119560823098e+17, "310101195608231000"},
        {"<c r=\"A1\"><v>1.3800000001E10</v></c>", 13800000001.0, "13800000001"},
        {"<c r=\"A1\" t=\"b\"/>", std::monostate{}, ""},
        {"<c r=\"A1\" t=\"b\"><v></v></c>", std::monostate{}, ""},
        {"<c r=\"A1\" t=\"b\"><v>0</v></c>", false, "FALSE"},
        {"<c r=\"A1\" t=\"b\"><v>1</v></c>", true, "TRUE"},
        {"<c r=\"A1\" t=\"d\"><v>2024-05-06T10:00:59.9999998</v></c>", date(2024, 5, 6, 10, 1, 0),
         "2024-05-06 10:01:00"},
        {"<c r=\"A1\" t=\"d\"><v>2024-12-31T23:59:59.9999998Z</v></c>", date(2025, 1, 1), "2025-01-01 00:00:00"},
        {"<c r=\"A1\" t=\"d\"><v>2024-05-06T07:08:09.25</v></c>", DateTime{2024, 5, 6, 7, 8, 9, 250, true},
         "2024-05-06 07:08:09.250"},
        {"<c r=\"A1\" t=\"d\"><v>10:20:30.125</v></c>", DateTime{0, 0, 0, 10, 20, 30, 125, false}, "10:20:30.125"},
        {"<c r=\"A1\" t=\"d\"><v>2023-02-30</v></c>", std::string("2023-02-30"), "2023-02-30"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell_xml);
        const auto path = dir / "cells.xlsx";
        write_zip(path, package({.sheets = {{"S", worksheet(std::string("<row r=\"1\">") + c.cell_xml + "</row>")}}}));
        check_both_paths(path, [&](auto cell_at) {
            EXPECT_EQ(cell_at(1, 1), c.value);
            EXPECT_EQ(cell_text(cell_at(1, 1)), c.text);
        });
    }
}

TEST(XlsxWild, ASheetStyledToItsLastRowSaysItIsFull)
{
    TempDir dir;
    const auto path = dir / "styled.xlsx";
    write_zip(path, package({.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                        "<row r=\"1048576\"><c r=\"C1048576\" s=\"0\"/></row>")}}}));
    Workbook book = Workbook::load(path);
    try {
        book.active_sheet().append_row(texts({"x"}));
        FAIL() << "appended past the last row";
    } catch (const XlsxError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::sheet_full);
        EXPECT_EQ(std::string(e.what()),
                  "表格已用到最后一行（第 1048576 行），无法再添加。请在 Excel 中选中数据下面不用的空行（可按 "
                  "Ctrl+Shift+↓ 选到底），右键「删除」，保存并关闭后再试：" +
                      path.string());
    }
    // Nothing changed in memory: the workbook still saves as it was.
    book.save(dir / "out.xlsx");
    EXPECT_EQ(read_values(dir / "out.xlsx").last_used_row, 1048576u);
}

TEST(XlsxWild, BothReadPathsFollowOneSetOfRules)
{
    TempDir dir;
    const auto path = dir / "wild.xlsx";
    std::string sheet = worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"AMK1\"><v>1025</v></c>"
                                  "<c r=\"XFD1\" t=\"inlineStr\"><is><t>最右</t></is></c></row>"
                                  "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>5</v></c></row>"
                                  "<row r=\"3\"><c r=\"A3\"><v>9</v></c></row>"
                                  "<row r=\"2\"><c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>3</v></c></row>");
    // Stray text between the declaration and the root element.
    sheet.insert(sheet.find("<worksheet"), "\xEF\xBB\xBFjunk");
    write_zip(path, package({.sheets = {{"S", sheet}}}));
    auto check = [](auto cell_at) {
        EXPECT_EQ(cell_at(1, 1025), Cell(1025.0));
        EXPECT_EQ(cell_at(1, 16384), Cell(std::string("最右")));
        EXPECT_EQ(cell_at(2, 1), Cell(1.0));
        EXPECT_EQ(cell_at(2, 2), Cell(2.0));  // the later element wins
        EXPECT_EQ(cell_at(2, 3), Cell(3.0));
        EXPECT_EQ(cell_at(3, 1), Cell(9.0));
    };
    check_both_paths(path, check);

    Workbook book = Workbook::load(path);
    EXPECT_EQ(book.active_sheet().append_row({4.0}), 4u);
    book.save(dir / "out.xlsx");
    const std::string xml = test::entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_EQ(xml.find("<row r=\"2\">"), xml.rfind("<row r=\"2\">")) << xml;
    check_both_paths(dir / "out.xlsx", check);
}

// ---- hostile files ----

ErrorKind kind_of_failure(const std::filesystem::path& path, const Limits& limits = {})
{
    ReadOptions options;
    options.limits = limits;
    ErrorKind read_kind{};
    try {
        read_values(path, options);
        ADD_FAILURE() << "read_values accepted " << path;
    } catch (const XlsxError& e) {
        read_kind = e.kind();
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    try {
        Workbook book = Workbook::load(path, limits);
        book.active_sheet();
        ADD_FAILURE() << "load accepted " << path;
    } catch (const XlsxError& e) {
        EXPECT_EQ(e.kind(), read_kind) << e.what() << " / " << e.detail();
    }
    return read_kind;
}

void write_bytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(XlsxHostile, NotAWorkbookAtAll)
{
    TempDir dir;
    write_bytes(dir / "ole.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
    write_bytes(dir / "text.xlsx", "公司,姓名\n");
    write_bytes(dir / "empty.xlsx", "");
    write_zip(dir / "nobook.xlsx", {{"hello.txt", "hi"}});

    EXPECT_EQ(kind_of_failure(dir / "ole.xlsx"), ErrorKind::legacy_or_encrypted);
    EXPECT_EQ(kind_of_failure(dir / "text.xlsx"), ErrorKind::not_xlsx);
    EXPECT_EQ(kind_of_failure(dir / "empty.xlsx"), ErrorKind::not_xlsx);
    EXPECT_EQ(kind_of_failure(dir / "nobook.xlsx"), ErrorKind::not_xlsx);
    EXPECT_EQ(kind_of_failure(dir / "missing.xlsx"), ErrorKind::not_found);
    try {
        read_values(dir / "ole.xlsx");
    } catch (const XlsxError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "这是旧版 .xls 文件或加密的工作簿，请在 Excel 中另存为 .xlsx：" + (dir / "ole.xlsx").string());
    }
    try {
        read_values(dir / "text.xlsx");
    } catch (const XlsxError& e) {
        EXPECT_EQ(std::string(e.what()), "文件不是有效的 Excel 工作簿（.xlsx）：" + (dir / "text.xlsx").string());
    }
}

TEST(XlsxWild, RefusalsNameWhatTheFileIsAndWhatToDo)
{
    TempDir dir;
    std::string utf16_name;
    for (char c : std::string("EncryptedPackage")) {
        utf16_name += c;
        utf16_name += '\0';
    }
    write_bytes(dir / "protected.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0') +
                                            utf16_name + std::string(512, '\0'));
    write_zip(dir / "binary.xlsx",
              {{"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                       "<Override PartName=\"/xl/workbook.bin\" ContentType=\"application/"
                                       "vnd.ms-excel.sheet.binary.macroEnabled.main\"/></Types>"},
               {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                               "2006/relationships/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
               {"xl/workbook.bin", std::string("\x83\x01\x00\x84\x01\x00", 6)}});
    struct Case {
        const char* file;
        ErrorKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"protected.xlsx", ErrorKind::password_protected,
         "这个工作簿是加密保存的，程序读不了。请用 Excel 打开它，点「文件 → 信息 → 保护工作簿 → "
         "用密码进行加密」，清空密码后保存；没有密码可清时，把表格内容复制到新建的工作簿，另存为 .xlsx 再试："},
        {"binary.xlsx", ErrorKind::binary_workbook,
         "这是二进制格式的工作簿（.xlsb），只是名字叫 .xlsx。请用 Excel 打开它，「另存为」选「Excel 工作簿 "
         "(*.xlsx)」，再用新文件："},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.file;
        EXPECT_EQ(kind_of_failure(path), c.kind) << c.file;
        try {
            read_values(path);
        } catch (const XlsxError& e) {
            EXPECT_EQ(std::string(e.what()), c.message + path.string());
        }
    }
}

std::vector<test::ZipEntry> without(std::vector<test::ZipEntry> entries, std::string_view name)
{
    std::erase_if(entries, [&](const test::ZipEntry& e) { return e.name == name; });
    return entries;
}

TEST(XlsxWild, AWorkbookWithoutItsRelationshipsIsReadFromItsUsualParts)
{
    TempDir dir;
    const auto path = dir / "norels.xlsx";
    const std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<si><t>其他</t></si><si><t>张三</t></si></sst>";
    write_zip(path, without(package({.sheets = {{"其他", worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                                                   "</row>")},
                                                {"名单", worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
                                                                   "<c r=\"B1\" s=\"1\"><v>45366</v></c></row>")}},
                                     .active = 1,
                                     .styles = STYLES_WITH_DATES,
                                     .shared_strings = sst}),
                            "xl/_rels/workbook.xml.rels"));

    const SheetValues values = read_values(path);
    EXPECT_EQ(values.title, "名单");
    EXPECT_EQ(values.at(1, 1), Cell(std::string("张三"))) << "shared strings found by their usual name";
    EXPECT_EQ(values.at(1, 2), Cell(date(2024, 3, 15))) << "styles found by their usual name";

    // Saved again, the workbook gets the relationships it lacked.
    Workbook book = Workbook::load(path);
    EXPECT_EQ(book.sheet(0).cell(1, 1), Cell(std::string("其他")));
    EXPECT_EQ(book.active_sheet().append_row({std::string("李四")}), 2u);
    book.save(dir / "out.xlsx");
    const std::string rels = test::entry_text(dir / "out.xlsx", "xl/_rels/workbook.xml.rels");
    for (const char* part : {"Id=\"rId1\"", "Id=\"rId2\"", "Target=\"worksheets/sheet2.xml\"", "Target=\"styles.xml\"",
                             "Target=\"sharedStrings.xml\""}) {
        EXPECT_NE(rels.find(part), std::string::npos) << part << " in " << rels;
    }
    const SheetValues saved = read_values(dir / "out.xlsx");
    EXPECT_EQ(saved.at(1, 1), Cell(std::string("张三")));
    EXPECT_EQ(saved.at(2, 1), Cell(std::string("李四")));
}

TEST(XlsxWild, SheetsWhoseCellsAreMissingAreNotCalledCharts)
{
    TempDir dir;
    const auto spec = PackageSpec{.sheets = {{"名单", worksheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>")}}};
    // The relationship leads nowhere.
    write_zip(dir / "nosheet.xlsx", without(package(spec), "xl/worksheets/sheet1.xml"));
    // Nothing says where the sheet is, and no part bears the usual name.
    auto renamed = without(package(spec), "xl/_rels/workbook.xml.rels");
    for (auto& e : renamed) {
        if (e.name == "xl/worksheets/sheet1.xml") {
            e.name = "xl/worksheets/data.xml";
        }
    }
    write_zip(dir / "renamed.xlsx", renamed);
    // With a chart sheet in the package, a sheet's number says nothing about
    // which tab it is: better no table than another tab's.
    auto charted = without(package(spec), "xl/_rels/workbook.xml.rels");
    charted.push_back({"xl/chartsheets/sheet1.xml", "<chartsheet/>"});
    write_zip(dir / "charted.xlsx", charted);

    for (const char* file : {"nosheet.xlsx", "renamed.xlsx", "charted.xlsx"}) {
        const auto path = dir / file;
        EXPECT_EQ(kind_of_failure(path), ErrorKind::sheet_missing) << file;
        try {
            read_values(path);
        } catch (const XlsxError& e) {
            EXPECT_EQ(std::string(e.what()), "工作簿不完整，找不到表格的内容。请用 Excel 打开它（提示修复时选「是」），"
                                             "另存为新的 .xlsx 文件后再试：" +
                                                 path.string());
        }
    }
}

TEST(XlsxHostile, ZipBombs)
{
    TempDir dir;
    Limits small;
    small.max_part_bytes = 1 << 20;
    const std::string data = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(4u << 20, ' ');
    write_zip(dir / "bomb.xlsx", package({.sheets = {{"S", worksheet(data)}}}));
    std::ifstream in(dir / "bomb.xlsx", std::ios::binary);
    const std::string honest((std::istreambuf_iterator<char>(in)), {});
    // Honest sizes, over the bound: refused before inflating.
    EXPECT_EQ(kind_of_failure(dir / "bomb.xlsx", small), ErrorKind::too_large);
    // A declared size of 4 GB is refused by the default bounds as well.
    std::string huge = honest;
    test::patch_zip(huge, "xl/worksheets/sheet1.xml", test::ZipField::uncompressed_size, 0xFFFFFFF0u);
    write_bytes(dir / "huge.xlsx", huge);
    EXPECT_EQ(kind_of_failure(dir / "huge.xlsx"), ErrorKind::too_large);
    // Lying sizes: the header claims 100 bytes; the inflated bytes are counted.
    std::string liar = honest;
    test::patch_zip(liar, "xl/worksheets/sheet1.xml", test::ZipField::uncompressed_size, 100);
    write_bytes(dir / "liar.xlsx", liar);
    const ErrorKind k = kind_of_failure(dir / "liar.xlsx", small);
    EXPECT_TRUE(k == ErrorKind::too_large || k == ErrorKind::damaged) << static_cast<int>(k);
    // Many parts, each within its bound, together over the total.
    {
        Limits small;
        small.max_total_bytes = 3 << 20;
        const std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                                std::string(2u << 20, ' ') + "</sst>";
        write_zip(dir / "total.xlsx",
                  package({.sheets = {{"S", worksheet(std::string(2u << 20, ' '))}}, .shared_strings = sst}));
        EXPECT_EQ(kind_of_failure(dir / "total.xlsx", small), ErrorKind::too_large);
    }
}

TEST(XlsxHostile, HugeSharedStringTableAndTooManyCells)
{
    TempDir dir;
    std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    sst.reserve(12'000'000);
    for (int i = 0; i < 2'000'001; ++i) {
        sst += "<si/>";
    }
    sst += "</sst>";
    write_zip(dir / "sst.xlsx", package({.sheets = {{"S", worksheet("")}}, .shared_strings = sst}));
    EXPECT_EQ(kind_of_failure(dir / "sst.xlsx"), ErrorKind::too_large);

    // Cells far to the right on many rows would need gigabytes as a grid.
    std::string data;
    for (int r = 1; r <= 2000; ++r) {
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"AMJ" + std::to_string(r) + "\"><v>1</v></c></row>";
    }
    write_zip(dir / "wide.xlsx", package({.sheets = {{"S", worksheet(data)}}}));
    ReadOptions options;
    options.limits.max_cells = 1'000'000;
    try {
        read_values(dir / "wide.xlsx", options);
        ADD_FAILURE() << "accepted";
    } catch (const XlsxError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::too_large);
    }
}

TEST(XlsxHostile, TooManyEntriesEncryptionAndStrangeCompression)
{
    TempDir dir;
    auto entries = package({.sheets = {{"S", worksheet("")}}});
    for (int i = 0; i < 4100; ++i) {
        entries.push_back({"junk/" + std::to_string(i), "x", true});
    }
    write_zip(dir / "entries.xlsx", entries);
    EXPECT_EQ(kind_of_failure(dir / "entries.xlsx"), ErrorKind::too_large);

    write_zip(dir / "plain.xlsx", package({.sheets = {{"S", worksheet("")}}}));
    std::ifstream in(dir / "plain.xlsx", std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(in)), {});

    std::string encrypted = plain;
    test::patch_zip(encrypted, "xl/worksheets/sheet1.xml", test::ZipField::flags, 0x0001);
    write_bytes(dir / "encrypted.xlsx", encrypted);
    EXPECT_EQ(kind_of_failure(dir / "encrypted.xlsx"), ErrorKind::encrypted);

    std::string lzma = plain;
    test::patch_zip(lzma, "xl/worksheets/sheet1.xml", test::ZipField::method, 14);
    write_bytes(dir / "lzma.xlsx", lzma);
    EXPECT_EQ(kind_of_failure(dir / "lzma.xlsx"), ErrorKind::unsupported);
}

TEST(XlsxHostile, MalformedXmlAndEntities)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string sheet;
    };
    const Case cases[] = {
        {"truncated", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").substr(0, 150)},
        {"mismatched", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row>")},
        {"laughs", "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                   "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row "
                   "r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&c;</t></is></c></row></sheetData></worksheet>"},
        {"xxe", "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row "
                "r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&x;</t></is></c></row></sheetData></worksheet>"},
        {"bad-row", worksheet("<row r=\"2000000\"><c r=\"A1\"><v>1</v></c></row>")},
        {"bad-ref", worksheet("<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>")},
    };
    for (const Case& c : cases) {
        const auto path = dir / (std::string(c.name) + ".xlsx");
        write_zip(path, package({.sheets = {{"S", c.sheet}}}));
        EXPECT_EQ(kind_of_failure(path), ErrorKind::damaged) << c.name;
    }
    auto broken_book = package({.sheets = {{"S", worksheet("")}}});
    broken_book[2].content = "<workbook><sheets><sheet name=\"S\"";
    write_zip(dir / "book.xlsx", broken_book);
    EXPECT_EQ(kind_of_failure(dir / "book.xlsx"), ErrorKind::damaged);
}

}  // namespace
}  // namespace nivora::xlsx
