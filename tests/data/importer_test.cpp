#include "data/importer.h"

#include "utils/error_text.h"
#include "utils/paths.h"
#include "validate/rules.h"

#include "support/held_table_saver.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;
using Cells = std::vector<xlsx::Cell>;
using Mapping = std::vector<std::pair<std::size_t, std::string>>;

fs::path at(const fs::path& folder, std::string_view name) { return folder / utils::to_path(name); }

xlsx::Cell text(const char* s) { return std::string(s); }

// A one-sheet workbook holding the rows as given, from row 1.
fs::path make_book(const fs::path& path, const std::vector<Cells>& rows)
{
    xlsx::Workbook book = xlsx::Workbook::create("Sheet1");
    for (const auto& row : rows) {
        book.active_sheet().append_row(row);
    }
    book.save(path);
    return path;
}

std::string mobile(int n) { return std::to_string(13800000000LL + n); }

TEST(Importer, ListsOnlyDroppedWorkbooksAtTopLevelByName)
{
    TempDir dir;
    for (const char* name :
         {"名单.xlsx", "A.XLSX", "b客户.Xlsx", "输入数据.xlsx", "临时添加数据.xlsx", "输出结果.xlsx", "未成功添加.xlsx",
          "输入数据.XLSX", "~$名单.xlsx", "说明.txt", "旧表.xls", "xlsx", "我的输入.xlsx"}) {
        write_text(at(dir.path(), name), "x");
    }
    fs::create_directories(at(dir.path(), "已导入"));
    write_text(at(dir.path(), "已导入/旧名单.xlsx"), "x");
    fs::create_directories(at(dir.path(), "历史数据"));
    write_text(at(dir.path(), "历史数据/输出历史_2025-01.xlsx"), "x");
    fs::create_directories(at(dir.path(), "文件夹.xlsx"));

    const auto names = [](const std::vector<fs::path>& files) {
        std::vector<std::string> out;
        out.reserve(files.size());
        for (const auto& f : files) {
            out.push_back(utils::path_text(f.filename()));
        }
        return out;
    };
    EXPECT_EQ(names(list_drop_files(dir.path())),
              (std::vector<std::string>{"A.XLSX", "b客户.Xlsx", "名单.xlsx", "我的输入.xlsx"}));
    // A configured input table with its own name is the program's table too.
    EXPECT_EQ(names(list_drop_files(dir.path(), at(dir.path(), "我的输入.xlsx"))),
              (std::vector<std::string>{"A.XLSX", "b客户.Xlsx", "名单.xlsx"}));
    // One that lies elsewhere (or does not exist) excludes nothing.
    EXPECT_EQ(list_drop_files(dir.path(), dir / "missing.xlsx").size(), 4u);
    EXPECT_EQ(list_drop_files(dir.path(), fs::path{}).size(), 4u);

    EXPECT_TRUE(list_drop_files(dir / "missing").empty());
    EXPECT_EQ(list_drop_files(dir.path()).front(), dir / "A.XLSX");
}

TEST(Importer, NormalizesHeaders)
{
    struct Case {
        const char* header;
        const char* want;
    } cases[] = {
        {"* 姓名", "姓名"},
        {"公司名称（全称）", "公司名称全称"},
        {"Phone", "phone"},
        {"ＰＨＯＮＥ", "phone"},
        {"【备注】：", "备注"},
        {"电话\t号码\n(必填)*", "电话号码必填"},
        {"手机　号", "手机号"},
        {"Éé", "éé"},
        {" ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_header(c.header), c.want) << c.header;
    }
}

TEST(Importer, MatchesHeadersToFields)
{
    const SavedMapping saved = {
        {"联系电话", "other_phones"},
        {"客户", "name"},
        {"备注", "nonsense"},
    };
    struct Case {
        const char* header;
        std::optional<std::string_view> want;
    } cases[] = {
        // Exact aliases, after normalisation.
        {"* 姓名", "name"},
        {"手机号码", "phone"},
        {"备用电话", "other_phones"},
        {"单位名称", "company"},
        // Contained aliases: the longest wins.
        {"公司名称（全称）", "company"},
        {"法定代表人姓名", "name"},
        {"客户有效手机号", "phone"},
        {"其他手机号", "other_phones"},
        // Equal lengths go in field order: 单位 (company) before 电话 (phone).
        {"单位电话", "company"},
        // The input table's own header is other_phones, not phone via 电话号码.
        {"其他电话号码", "other_phones"},
        // A phone header that names a further number is other_phones.
        {"备用手机", "other_phones"},
        {"备用手机号码", "other_phones"},
        {"第二电话号码", "other_phones"},
        {"其他电话号码(选填)", "other_phones"},
        {"其它联系电话", "other_phones"},
        // Traditional Chinese headers match the same aliases.
        {"收件人手機", "phone"},
        {"手機號碼", "phone"},
        {"聯絡電話", "phone"},
        {"備用電話", "other_phones"},
        {"公司名稱", "company"},
        {"備註", "remark"},
        // The saved mapping comes first, even over a phone alias.
        {"联系电话：", "other_phones"},
        {"客户", "name"},
        // A saved value that is no field is ignored.
        {"备注", "remark"},
        {"Phone", std::nullopt},
        {"序号", std::nullopt},
        {"  ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::match_field(c.header, saved), c.want) << c.header;
    }
}

TEST(Importer, FindsHeaderRow)
{
    const std::string phone = mobile(1);
    struct Case {
        const char* what;
        TextMatrix matrix;
        std::optional<std::size_t> want;
    } cases[] = {
        {"title row without alias above the header",
         {{"2025 客户名单"}, {"公司", "姓名", "电话"}, {"甲", "张三", phone}},
         1},
        {"most matches wins", {{"公司", "说明文字"}, {"公司", "姓名", "电话"}, {"甲", "张三", phone}}, 1},
        {"earliest on a tie", {{"公司", "x"}, {"姓名", "y"}}, 0},
        {"no row scores: first non-blank row above the data", {{"", ""}, {"Name", "Mobile"}, {phone}}, 1},
        {"nothing at all: the first row", {{"", ""}, {""}}, 0},
        // A first row holding a mobile number is a contact, not the header,
        // even when a header-like row follows it.
        {"first row is data", {{"张三", phone}, {"李四", mobile(2)}}, std::nullopt},
        {"data before an alias row", {{"姓名", "备注", phone}, {"说明"}, {"张三", phone}}, std::nullopt},
        {"only blanks above the data", {{"", ""}, {phone}, {"Name", "Mobile"}}, std::nullopt},
        // Notes hold alias words in sentences; they are never the header.
        {"note above the header", {{"备注：以下为本公司客户，请勿外传"}, {"单位", "号码"}, {"甲", phone}}, 1},
        {"footer note below rows without mobiles",
         {{"单位", "号码"}, {"甲公司", "010-12345678"}, {"备注: 本公司电话均为座机", "负责人：王五"}},
         0},
        {"a header's remark in brackets is no note",
         {{"说明"}, {"公司名称（全称，与执照一致）", "手机（多个用，隔开）"}, {"甲", phone}},
         1},
        // A title line naming the sheet's owner carries a number but is no contact.
        {"title with a number above the header",
         {{"姓名：张三 电话 " + phone}, {"公司", "联系人", "手机"}, {"甲", "李四", mobile(2)}},
         1},
        {"title with a number, a blank cell beside it",
         {{"", "制表人：王五，手机 " + phone}, {""}, {"单位", "电话"}, {"甲", mobile(2)}},
         2},
        // Contacts written as sentences are still contacts: nothing recognised
        // below them makes one of them a header.
        {"contacts written as notes", {{"张三，" + phone}, {"李四，" + mobile(2)}}, std::nullopt},
        {"a line without aliases under a note with a number",
         {{"联系人：张三 " + phone}, {"李四"}, {"王五", mobile(2)}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::find_header_row(c.matrix, {}), c.want) << c.what;
    }

    // A header known only from the saved mapping scores too.
    EXPECT_EQ(detail::find_header_row({{"Title"}, {"Customer", "Mobile"}, {"张三", phone}}, {{"mobile", "phone"}}), 1u);
}

TEST(Importer, SheetWithoutHeaderKeepsItsFirstContact)
{
    TempDir dir;
    const auto path =
        make_book(at(dir.path(), "无表头.xlsx"), {
                                                     {text("甲公司"), text("张三"), 13800000001.0},
                                                     {text("乙公司"), text("李四"), text("139 0000 0002")},
                                                 });
    const auto sheet = read_sheet(path, {});
    ASSERT_TRUE(sheet.has_value());
    EXPECT_FALSE(sheet->has_header);
    EXPECT_EQ(sheet->headers, (std::vector<std::string>{"", "", ""}));
    ASSERT_EQ(sheet->rows.size(), 2u);
    EXPECT_EQ(sheet->mapping, (Mapping{{2, "phone"}}));
    // The phone column is guessed, but only the user can tell name from company.
    EXPECT_TRUE(sheet->needs_mapping);
    EXPECT_EQ(preview_text(*sheet), "「无表头.xlsx」：读入 2 行，其中 2 行有有效手机号");
}

TEST(Importer, TitleLineWithANumberAboveTheHeaderIsDropped)
{
    TempDir dir;
    const auto path = make_book(at(dir.path(), "带标题.xlsx"), {
                                                                   {text("姓名：张三 电话 13800000001")},
                                                                   {text("公司"), text("联系人"), text("手机")},
                                                                   {text("甲公司"), text("李四"), 13900000002.0},
                                                                   {text("乙公司"), text("王五"), text("13700000003")},
                                                               });
    const auto sheet = read_sheet(path, {});
    ASSERT_TRUE(sheet.has_value());
    EXPECT_TRUE(sheet->has_header);
    EXPECT_EQ(sheet->headers, (std::vector<std::string>{"公司", "联系人", "手机"}));
    EXPECT_EQ(sheet->mapping, (Mapping{{0, "company"}, {1, "name"}, {2, "phone"}}));
    EXPECT_FALSE(sheet->needs_mapping);
    const auto records = sheet->mapped_rows();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "李四");
    EXPECT_EQ(records[0].phone, "13900000002");
    EXPECT_EQ(records[1].company, "乙公司");
    EXPECT_EQ(preview_text(*sheet), "「带标题.xlsx」：读入 2 行，其中 2 行有有效手机号");
}

TEST(Importer, GuessesPhoneColumnsByHits)
{
    const std::string phone = mobile(1);
    // Column 0: 3 filled, 1 hit -> candidate (1 >= 3/2). Column 1: 5 filled,
    // 1 hit -> not (1 < 5/2). Column 2: assigned name, never guessed.
    SheetData sheet;
    sheet.headers = {"A", "B", "C"};
    sheet.mapping = {{2, "name"}};
    sheet.rows = {
        {phone, phone, phone}, {"x", "x", phone}, {"x", "x", phone}, {"", "x", phone}, {"", "x", phone}, {"", "", ""},
    };
    detail::guess_phone_columns(sheet);
    EXPECT_EQ(sheet.mapping, (Mapping{{2, "name"}, {0, "phone"}}));

    // Equal hits: the column further right is phone, the other other_phones.
    SheetData tie;
    tie.headers = {"序号", "电话一", "编号", "电话二"};
    for (int i = 0; i < 40; ++i) {
        tie.rows.push_back({std::to_string(i), mobile(i), "x", mobile(100 + i)});
    }
    detail::guess_phone_columns(tie);
    EXPECT_EQ(tie.mapping, (Mapping{{3, "phone"}, {1, "other_phones"}}));

    // More hits beat position.
    SheetData more;
    more.headers = {"甲", "乙"};
    more.rows = {{phone, phone}, {phone, "x"}};
    detail::guess_phone_columns(more);
    EXPECT_EQ(more.mapping, (Mapping{{0, "phone"}, {1, "other_phones"}}));

    // Only the first 60 rows are sampled.
    SheetData late;
    late.headers = {"X"};
    late.rows.assign(60, {"无"});
    late.rows.insert(late.rows.end(), 100, {phone});
    detail::guess_phone_columns(late);
    EXPECT_TRUE(late.mapping.empty());
}

TEST(Importer, ReadsSheetMappingAndJoiningCells)
{
    TempDir dir;
    const auto path =
        make_book(at(dir.path(), "名单.xlsx"),
                  {
                      {text("2025 年客户名单")},
                      {text("公司"), text("单位"), text("* 姓名"), text("电话"), text("手机"), text("备注"),
                       xlsx::Cell{}, text(" ")},
                      {text("甲公司"), text("甲单位"), text("张三"), 13800000001.0, text("13800000002"), text("老客户"),
                       text("多出来的"), text("更多")},
                      {xlsx::Cell{}, xlsx::Cell{}, xlsx::Cell{}, xlsx::Cell{}, xlsx::Cell{}, text("只有备注")},
                      {text("乙公司"), xlsx::Cell{}, xlsx::Cell{}, text("010-88886666")},
                  });
    const auto sheet = read_sheet(path, {});
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->path, path);
    EXPECT_EQ(sheet->headers, (std::vector<std::string>{"公司", "单位", "* 姓名", "电话", "手机", "备注"}));
    // 单位 is a second company column and stays unassigned; both phone columns count.
    EXPECT_EQ(sheet->mapping, (Mapping{{0, "company"}, {2, "name"}, {3, "phone"}, {4, "phone"}, {5, "remark"}}));
    EXPECT_FALSE(sheet->needs_mapping);
    ASSERT_EQ(sheet->rows.size(), 3u);
    for (const auto& row : sheet->rows) {
        EXPECT_EQ(row.size(), 6u);
    }

    const auto records = sheet->mapped_rows();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (InputRecord{"甲公司", "张三", "13800000001，13800000002", "", "老客户"}));
    EXPECT_EQ(records[1], (InputRecord{"乙公司", "", "010-88886666", "", ""}));
    // The landline row is imported but has no valid mobile number.
    EXPECT_EQ(sheet->valid_phone_rows(), 1u);
    EXPECT_EQ(preview_text(*sheet), "「名单.xlsx」：读入 2 行，其中 1 行有有效手机号");
}

TEST(Importer, MappedRowsJoinInMappingOrder)
{
    SheetData sheet;
    sheet.headers = {"a", "b", "c", "d", "e"};
    sheet.mapping = {{1, "name"}, {0, "name"}, {3, "other_phones"}, {2, "other_phones"}, {4, "remark"}};
    sheet.rows = {
        {"三", "张", mobile(1), mobile(2), " 备注 "},
        {"", "李四", "", "", ""},
        {"", "", "", "", "只有备注"},
    };
    const auto records = sheet.mapped_rows();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (InputRecord{"", "张 三", "", mobile(2) + "，" + mobile(1), "备注"}));
    EXPECT_EQ(records[1], (InputRecord{"", "李四", "", "", ""}));
    EXPECT_EQ(sheet.valid_phone_rows(), 1u);
}

TEST(Importer, SpaceGroupedNumbersInTwoPhoneColumnsBothCount)
{
    SheetData sheet;
    sheet.path = u8"名单.xlsx";
    sheet.headers = {"姓名", "电话", "手机"};
    sheet.mapping = {{0, "name"}, {1, "phone"}, {2, "phone"}};
    sheet.rows = {{"张三", "138 0000 0001", "139 0000 0002"}};
    const auto records = sheet.mapped_rows();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(validate::split_phones(records[0].phone), (std::vector<std::string>{"13800000001", "13900000002"}));
    EXPECT_EQ(preview_text(sheet), "「名单.xlsx」：读入 1 行，其中 1 行有有效手机号");
}

TEST(Importer, ReadSheetGuessesPhoneColumnsWithoutPhoneHeader)
{
    TempDir dir;
    std::vector<Cells> rows = {{text("序号"), text("Tel A"), text("姓名"), text("Tel B")}};
    for (int i = 0; i < 40; ++i) {
        rows.push_back({static_cast<double>(i + 1), static_cast<double>(13800000000LL + i), text("张三"),
                        text(mobile(500 + i).c_str())});
    }
    const auto sheet = read_sheet(make_book(dir / "guess.xlsx", rows), {});
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->mapping, (Mapping{{2, "name"}, {3, "phone"}, {1, "other_phones"}}));
    EXPECT_FALSE(sheet->needs_mapping);
    ASSERT_EQ(sheet->mapped_rows().size(), 40u);
    EXPECT_EQ(sheet->mapped_rows()[0], (InputRecord{"", "张三", mobile(500), "13800000000", ""}));

    // Nothing that looks like a phone: the user has to map the columns.
    const auto unknown =
        read_sheet(make_book(dir / "unknown.xlsx", {{text("Name"), text("Note")}, {text("张三"), text("x")}}), {});
    ASSERT_TRUE(unknown.has_value());
    EXPECT_TRUE(unknown->mapping.empty());
    EXPECT_TRUE(unknown->needs_mapping);
    EXPECT_EQ(unknown->rows.size(), 1u);
}

TEST(Importer, ReadSheetEmptyHeaderOnlyAndDamaged)
{
    TempDir dir;
    EXPECT_FALSE(read_sheet(make_book(dir / "empty.xlsx", {}), {}).has_value());

    const auto header_only = read_sheet(make_book(dir / "header.xlsx", {{text("姓名"), text("电话")}}), {});
    ASSERT_TRUE(header_only.has_value());
    EXPECT_TRUE(header_only->rows.empty());
    EXPECT_FALSE(header_only->needs_mapping);
    EXPECT_EQ(preview_text(*header_only), "「header.xlsx」：读入 0 行，其中 0 行有有效手机号");

    // Formatted but empty rows under the header are no rows either.
    xlsx::Workbook book = xlsx::Workbook::create("Sheet1");
    book.active_sheet().append_row({text("姓名"), text("电话")});
    book.active_sheet().set_text_format(2, 2);
    book.active_sheet().set_text_format(3, 2);
    book.save(dir / "formatted.xlsx");
    const auto formatted = read_sheet(dir / "formatted.xlsx", {});
    ASSERT_TRUE(formatted.has_value());
    EXPECT_TRUE(formatted->rows.empty());

    write_text(dir / "broken.xlsx", "not a workbook");
    EXPECT_THROW(read_sheet(dir / "broken.xlsx", {}), xlsx::XlsxError);
    // The log names the failure's kind in words.
    try {
        read_sheet(dir / "broken.xlsx", {});
    } catch (const xlsx::XlsxError& e) {
        EXPECT_TRUE(utils::describe_error(e).starts_with(std::string(e.what()) + "（工作簿错误：不是 xlsx 工作簿"))
            << utils::describe_error(e);
    }
}

TEST(Importer, SavedMappingDecidesColumns)
{
    TempDir dir;
    const auto path = make_book(dir / "saved.xlsx", {{text("Customer"), text("Mobile"), text("联系电话")},
                                                     {text("张三"), text("13800000001"), text("13800000002")}});
    const auto plain = read_sheet(path, {});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->mapping, (Mapping{{2, "phone"}}));

    const SavedMapping saved = {{"customer", "name"}, {"mobile", "phone"}, {"联系电话", "other_phones"}};
    const auto mapped = read_sheet(path, saved);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->mapping, (Mapping{{0, "name"}, {1, "phone"}, {2, "other_phones"}}));
    EXPECT_EQ(mapped->mapped_rows().at(0), (InputRecord{"", "张三", "13800000001", "13800000002", ""}));
}

TEST(Importer, ImportToInputAppendsBehindExistingRows)
{
    TempDir dir;
    const auto input = at(dir.path(), "data/输入数据.xlsx");
    EXPECT_EQ(import_to_input(input, {}), 0u);
    EXPECT_FALSE(fs::exists(input));

    EXPECT_EQ(import_to_input(input, {{"甲", "张三", "13800000001", "", ""}}), 1u);
    EXPECT_EQ(import_to_input(input, {{"乙", "李四", "13800000002", "13800000003", "备注"}, {"", "王五", "x", "", ""}}),
              2u);
    const auto rows = read_input_rows(input);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "张三");
    EXPECT_EQ(rows[1].other_phones, "13800000003");
    EXPECT_EQ(rows[1].remark, "备注");
    EXPECT_EQ(rows[2].name, "王五");
}

TEST(Importer, ArchiveAddsTimeOnNameClash)
{
    TempDir dir;
    utils::FakeClock clock(utils::from_local(2026, 3, 5, 14, 7, 9));
    const auto imported = at(dir.path(), "已导入");

    write_text(at(dir.path(), "名单.xlsx"), "first");
    EXPECT_EQ(move_to_imported(at(dir.path(), "名单.xlsx"), dir.path(), clock), at(imported, "名单.xlsx"));

    write_text(at(dir.path(), "名单.xlsx"), "second");
    EXPECT_EQ(move_to_imported(at(dir.path(), "名单.xlsx"), dir.path(), clock),
              at(imported, "名单_20260305-140709.xlsx"));

    // Same second again: nothing already archived is replaced.
    write_text(at(dir.path(), "名单.xlsx"), "third");
    EXPECT_EQ(move_to_imported(at(dir.path(), "名单.xlsx"), dir.path(), clock),
              at(imported, "名单_20260305-140709_2.xlsx"));

    EXPECT_FALSE(fs::exists(at(dir.path(), "名单.xlsx")));
    EXPECT_EQ(read_text(at(imported, "名单.xlsx")), "first");
    EXPECT_EQ(read_text(at(imported, "名单_20260305-140709.xlsx")), "second");
    EXPECT_EQ(read_text(at(imported, "名单_20260305-140709_2.xlsx")), "third");

    EXPECT_THROW(move_to_imported(at(dir.path(), "不存在.xlsx"), dir.path(), clock), MoveFailed);
}

struct ImportFileTest : ::testing::Test {
    TempDir dir;
    fs::path data = dir / "data";
    fs::path input = at(data, "输入数据.xlsx");
    fs::path dropped = at(data, "名单.xlsx");
    utils::FakeClock clock{utils::from_local(2026, 3, 5, 14, 7, 9)};

    void SetUp() override
    {
        fs::create_directories(data);
        write_input_rows(input, {{"老公司", "老客户", "13900000009", "", ""}});
        make_book(dropped, {{text("公司"), text("姓名"), text("手机")},
                            {text("甲"), text("张三"), 13800000001.0},
                            {text("乙"), text("李四"), text("13800000002")}});
    }
};

TEST_F(ImportFileTest, MovesFileAndAppendsRows)
{
    const auto sheet = read_sheet(dropped, {});
    ASSERT_TRUE(sheet.has_value());
    const ImportResult result = import_file(data, input, *sheet, clock);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(result.new_path, at(data, "已导入/名单.xlsx"));
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_TRUE(fs::exists(result.new_path));
    const auto rows = read_input_rows(input);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].phone, "13800000001");
    EXPECT_EQ(rows[2].name, "李四");
    EXPECT_TRUE(list_drop_files(data).empty());
}

TEST_F(ImportFileTest, FailedInputWritePutsFileBack)
{
    const auto sheet = read_sheet(dropped, {});
    ASSERT_TRUE(sheet.has_value());
    const std::string before = read_text(input);
    test::HeldTableSaver saver;
    saver.hold(input);
    EXPECT_THROW(import_file(data, input, *sheet, clock, saver), SaveFailed);
    EXPECT_TRUE(fs::exists(dropped));
    EXPECT_FALSE(fs::exists(at(data, "已导入/名单.xlsx")));
    EXPECT_EQ(read_text(input), before);
    EXPECT_EQ(read_input_rows(input).size(), 1u);
    EXPECT_EQ(list_drop_files(data), std::vector<fs::path>{dropped});
}

TEST_F(ImportFileTest, FailedMoveWritesNothing)
{
    const auto sheet = read_sheet(dropped, {});
    ASSERT_TRUE(sheet.has_value());
    fs::remove(dropped);
    const std::string before = read_text(input);
    try {
        import_file(data, input, *sheet, clock);
        FAIL() << "import of a vanished file succeeded";
    } catch (const MoveFailed& e) {
        EXPECT_NE(std::string(e.what()).find("没能把文件移到「已导入」"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_text(input), before);
}

}  // namespace
}  // namespace nivora::data
