#include "wechat/locator.h"

#include "sim/sim_ocr.h"
#include "sim_screens.h"
#include "support/temp_dir.h"
#include "utils/json_util.h"
#include "utils/text.h"
#include "wechat/errors.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace nivora;
using namespace nivora::wechat;
using utils::Json;

namespace {

OcrItem item(const std::string& text, int cx, int cy, int w = 60, int h = 20)
{
    const double l = cx - w / 2.0;
    const double t = cy - h / 2.0;
    return make_item({PointF{l, t}, PointF{l + w, t}, PointF{l + w, t + h}, PointF{l, t + h}}, text, 0.9);
}

Json minimal()
{
    return Json::parse(R"({
      "window_titles": {"add": "添加朋友", "apply": "申请添加朋友"},
      "thresholds": {"main_min_w": 300, "main_min_h": 300, "field_scan_ratio": 12.0, "border_gray": 246,
                     "border_frac": 0.72, "plus_gray_max": 165, "plus_neutral_tol": 35, "plus_min_frac": 0.02,
                     "plus_min_px_floor": 6},
      "timing": {},
      "anchors": {"tag_label": ["标签"], "permission_label": ["朋友权限"], "tag_placeholder": ["搜索或创建标签…"],
                  "tag_create": ["创建新标签"], "file_helper_row": ["文件传输助手"], "add_search_entry": ["搜索"]},
      "exact_anchors": ["tag_label"]
    })");
}

Locator shipped() { return Locator(); }

}  // namespace

TEST(LocatorConfig, ShippedFileHasEveryKeyWithUsableValues)
{
    const Locator loc = shipped();
    EXPECT_EQ(loc.titles().add, "添加朋友");
    EXPECT_EQ(loc.titles().apply, "申请添加朋友");
    const Thresholds& t = loc.thresholds();
    for (const double v :
         {double(t.main_min_w), double(t.main_min_h), t.field_scan_ratio, double(t.border_gray), t.border_frac,
          double(t.plus_gray_max), double(t.plus_neutral_tol), t.plus_min_frac, double(t.plus_min_px_floor)}) {
        EXPECT_GT(v, 0);
    }
    const Waits& w = loc.waits();
    EXPECT_DOUBLE_EQ(w.activate, 0.4);
    for (const double v :
         {w.click_settle, w.menu_open, w.add_window_open, w.search_wait, w.apply_window_open, w.paste_wait,
          w.field_settle, w.tag_dropdown, w.tag_click, w.dismiss_popup, w.dialog_close}) {
        EXPECT_DOUBLE_EQ(v, 0.3);
    }
    EXPECT_DOUBLE_EQ(loc.config().blank_y_fraction, 0.89);
    for (const auto key : ANCHOR_KEYS) {
        EXPECT_FALSE(loc.keywords(key).empty()) << key;
    }
    // The "+" is sought beside the first two characters of this list's first word.
    EXPECT_EQ(utils::take(loc.keywords(anchor::ADD_SEARCH_ENTRY).front(), 2), "搜索");
    EXPECT_EQ(loc.keywords(anchor::FILE_HELPER_ROW).front(), "文件传输助手");
    EXPECT_EQ(loc.rail_chat_point(1.0), (platform::Point{33, 124}));
}

TEST(LocatorConfig, FileErrorsNameTheFile)
{
    test::TempDir dir;
    const auto expect_error = [](const std::filesystem::path& p, const std::string& part) {
        try {
            Locator loc(p);
            ADD_FAILURE() << "no error for " << part;
        } catch (const LocatorConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    };
    expect_error(dir / "none.json", "找不到定位配置文件");
    test::write_text(dir / "empty.json", "");
    expect_error(dir / "empty.json", "不是有效的 JSON");
    test::write_text(dir / "broken.json", "{\"anchors\": [");
    expect_error(dir / "broken.json", "不是有效的 JSON");
    test::write_text(dir / "list.json", "[1, 2]");
    expect_error(dir / "list.json", "不是 JSON 对象");

    // A byte-order mark is fine.
    test::write_text(dir / "bom.json", "\xEF\xBB\xBF" + minimal().dump());
    EXPECT_EQ(Locator(dir / "bom.json").titles().add, "添加朋友");
}

TEST(LocatorConfig, MissingOrBrokenKeysFailAtLoadWithTheUsersMessage)
{
    const struct {
        const char* name;
        std::function<void(Json&)> change;
        const char* message;
    } cases[] = {
        {"no titles", [](Json& j) { j.erase("window_titles"); }, "定位配置缺少「window_titles」"},
        {"titles not an object", [](Json& j) { j["window_titles"] = "添加朋友"; },
         "定位配置的「window_titles」不是对象"},
        {"no apply title", [](Json& j) { j["window_titles"].erase("apply"); }, "定位配置缺少窗口标题「apply」"},
        {"no thresholds", [](Json& j) { j.erase("thresholds"); }, "定位配置缺少「thresholds」"},
        {"no border_frac", [](Json& j) { j["thresholds"].erase("border_frac"); }, "定位配置缺少阈值「border_frac」"},
        {"border_gray as text", [](Json& j) { j["thresholds"]["border_gray"] = "246"; },
         "定位配置的阈值「border_gray」不是数字"},
        {"no timing", [](Json& j) { j.erase("timing"); }, "定位配置缺少「timing」"},
        {"wait as text", [](Json& j) { j["timing"]["activate"] = "0.4"; }, "定位配置的等待时间「activate」不是数字"},
        {"blank fraction as text", [](Json& j) { j["timing"]["popup_blur_y"] = "0.89"; },
         "定位配置的等待时间「popup_blur_y」不是数字"},
        {"rail point as text",
         [](Json& j) {
             j["geometry"] = {{"rail_chat_logical", "33,124"}};
         },
         "定位配置的「rail_chat_logical」应为两个数字，例如 [33, 124]"},
        {"no search word", [](Json& j) { j["anchors"].erase("add_search_entry"); },
         "定位配置的「add_search_entry」没有关键词"},
        {"blank search word", [](Json& j) { j["anchors"]["add_search_entry"] = {" "}; },
         "定位配置的「add_search_entry」没有关键词"},
    };
    for (const auto& c : cases) {
        Json j = minimal();
        c.change(j);
        try {
            Locator loc(j);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const LocatorConfigError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    EXPECT_THROW(Locator(Json::object()), LocatorConfigError);
    EXPECT_THROW(Locator(Json::array()), LocatorConfigError);

    // Not errors: no geometry, anchors the file leaves out.
    const Locator loc(minimal());
    EXPECT_EQ(loc.rail_chat_point(), (platform::Point{33, 124}));
    EXPECT_EQ(loc.rail_chat_point(1.25), (platform::Point{41, 155}));
    EXPECT_TRUE(loc.keywords("menu_anchor").empty());
    EXPECT_FALSE(loc.has({item("发起群聊", 50, 50)}, "menu_anchor"));
}

TEST(LocatorConfig, TimingAndGeometryFallBackToDefaults)
{
    Json j = minimal();
    j["timing"] = {{"activate", 1.5}, {"popup_blur_y", 0.5}, {"unheard_of", 2.0}};
    j["geometry"] = {{"rail_chat_logical", {40, 100}}};
    const Locator loc(j);
    EXPECT_DOUBLE_EQ(loc.waits().activate, 1.5);
    EXPECT_DOUBLE_EQ(loc.waits().menu_open, 0.3);
    EXPECT_EQ(loc.blank_point(801, 600), (platform::Point{400, 300}));
    EXPECT_EQ(loc.rail_chat_point(1.5), (platform::Point{60, 150}));

    const Locator plain(minimal());
    EXPECT_DOUBLE_EQ(plain.waits().activate, 0.4);
    EXPECT_EQ(plain.blank_point(640, 500), (platform::Point{320, 445}));
}

TEST(LocatorFind, KeywordOrderOutranksItemOrderAndMatchQuality)
{
    Json j = minimal();
    j["anchors"]["confirm"] = {"确定发送", "发送"};
    j["anchors"]["cancel"] = "取消";  // a lone word counts as a list of one
    j["anchors"]["tag_label"] = {"标签"};
    const Locator loc(j);
    // B is shown exactly and first; A only misread by one character.
    const std::vector<OcrItem> items = {item("发送", 10, 10), item("确定发达", 10, 40)};
    ASSERT_TRUE(loc.find(items, "confirm"));
    EXPECT_EQ(loc.find(items, "confirm")->text, "确定发达");
    EXPECT_TRUE(loc.has({item("取消", 5, 5)}, "cancel"));

    // Exact anchors compare whole texts: "标签" is not inside "标签管理".
    EXPECT_TRUE(loc.is_exact("tag_label"));
    EXPECT_FALSE(loc.has({item("标签管理", 5, 5)}, "tag_label"));
    EXPECT_TRUE(loc.has({item("标 签", 5, 5)}, "tag_label"));

    const auto any = loc.find_any({item("取消", 1, 1), item("发送", 2, 2)}, {"menu_anchor", "confirm", "cancel"});
    ASSERT_TRUE(any);
    EXPECT_EQ(any->text, "发送");
    EXPECT_FALSE(loc.find_any({item("取消", 1, 1)}, {"menu_anchor", "confirm"}));
}

TEST(LocatorFind, ShippedWordsKnowBothClientGenerationsWithoutFalseMatches)
{
    const Locator loc = shipped();
    struct Case {
        const char* text;
        std::string_view key;
        bool found;
    };
    const Case cases[] = {
        {"找不到相关账号或内容", anchor::ADD_NOT_FOUND, true},
        {"找不到相关帐号或内容", anchor::ADD_NOT_FOUND, true},
        {"无法找到该用户，请检查你填写的账号是否正确。", anchor::ADD_NOT_FOUND, true},
        {"被搜账号状态异常，无法显示", anchor::ADD_NOT_FOUND, true},
        {"被搜帐号状态异常，无法显示", anchor::ADD_NOT_FOUND, true},
        {"找到相关账号", anchor::ADD_NOT_FOUND, false},
        {"搜索网络结果", anchor::ADD_NOT_FOUND, false},
        {"账号状态", anchor::ADD_NOT_FOUND, false},
        {"User not found", anchor::ADD_NOT_FOUND, true},
        {"USER NOT FOUND.", anchor::ADD_NOT_FOUND, true},
        {"user not found", anchor::ADD_NOT_FOUND, true},
        {"Usernotfound", anchor::ADD_NOT_FOUND, true},
        {"User not found. Check the number.", anchor::ADD_NOT_FOUND, true},
        {"User now found", anchor::ADD_NOT_FOUND, false},
        {"Users not found", anchor::ADD_NOT_FOUND, false},
        {"Username not found", anchor::ADD_NOT_FOUND, false},
        {"User found", anchor::ADD_NOT_FOUND, false},
        {"not found", anchor::ADD_NOT_FOUND, false},
        {"User not founded", anchor::ADD_NOT_FOUND, false},
        {"Add User", anchor::ADD_NOT_FOUND, false},
        {"修改备注", anchor::REMARK_LABEL, true},
        {"修改备往", anchor::REMARK_LABEL, true},
        {"备注名", anchor::REMARK_LABEL, true},
        {"修改标签", anchor::REMARK_LABEL, false},
        {"备注信息", anchor::REMARK_LABEL, false},
        {"修改", anchor::REMARK_LABEL, false},
        {"修改标签", anchor::TAG_LABEL, false},
        {"发送添加朋友申请", anchor::VERIFY_LABEL, true},
        {"设置朋友权限", anchor::PERMISSION_LABEL, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loc.has({item(c.text, 10, 10)}, c.key), c.found) << c.text << " as " << c.key;
    }
}

TEST(LocatorChips, ReadsTheTagsBetweenTheLabels)
{
    const Locator loc(minimal());
    struct Case {
        const char* name;
        std::vector<OcrItem> items;
        std::optional<std::vector<std::string>> want;
    };
    const Case cases[] = {
        {"no tag label", {item("朋友权限", 40, 300), item("客户A", 100, 250)}, std::nullopt},
        {"placeholder only",
         {item("标签", 40, 200), item("搜索或创建标签…", 120, 240), item("朋友权限", 40, 300)},
         {{}}},
        {"create words", {item("标签", 40, 200), item("创建标签 客户", 120, 240), item("朋友权限", 40, 300)}, {{}}},
        {"two chips in one line",
         {item("标签", 40, 200), item("客户A，展会", 120, 240), item("朋友权限", 40, 300)},
         {{"客户A", "展会"}}},
        {"separators and lines",
         {item("标签", 40, 200), item("老客户、 同事;供应商", 120, 230), item(" VIP ；客户 B", 120, 250),
          item("朋友权限", 40, 300)},
         {{"老客户", "同事", "供应商", "VIP", "客户", "B"}}},
        {"band bounds included",
         {item("标签", 40, 200), item("上边", 100, 205), item("上外", 100, 204), item("下边", 100, 295),
          item("下外", 100, 296), item("朋友权限", 40, 300)},
         {{"上边", "下边"}}},
        {"no permission label: 400 pixels",
         {item("标签", 40, 100), item("近", 100, 500), item("远", 100, 501)},
         {{"近"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loc.read_chips(c.items), c.want) << c.name;
    }
}

TEST(LocatorTagRow, ChoosesTheCreateRowOrTheRowThatIsNotTheTypedText)
{
    const Locator loc(minimal());
    // The tag box spans 100..140 (origin 120); the typed text sits inside it.
    struct Case {
        const char* name;
        const char* tag;
        std::vector<OcrItem> items;
        std::optional<int> want_cy;
        bool create = false;
    };
    const Case cases[] = {
        {"create row beats a nearer exact row",
         "新客户",
         {item("新客户", 60, 160), item("创建新标签“新客户”", 90, 200)},
         200,
         true},
        {"two create rows: the nearer",
         "新客户",
         {item("创建新标签 新客户", 90, 260), item("✓ 创建新标签：新客户", 90, 190)},
         190,
         true},
        {"the typed text in the box is no row",
         "新客户",
         {item("新客户", 60, 120), item("新客户", 60, 142), item("新客户", 60, 143)},
         143},
        {"two exact rows: the lower", "同事", {item("同事", 60, 150), item("同 事", 60, 185)}, 185},
        {"one exact row with a check mark", "同事", {item("✔ 同事", 60, 170)}, 170},
        {"three exact rows: nearest of the lower two",
         "同事",
         {item("同事", 60, 150), item("同事", 60, 200), item("同事", 60, 180)},
         180},
        {"no matching row", "同事", {item("同事们", 60, 170), item("客户A", 60, 190)}, std::nullopt},
        {"create row for another tag is no row", "新客户", {item("创建新标签 老客户", 90, 170)}, std::nullopt},
        {"create words and the quoted tag read apart on one line",
         "新客户",
         {item("新客户", 60, 160), item("创建新标签", 70, 200), item("“新客户”", 150, 202)},
         200,
         true},
        {"create words with the tag on another line are no row",
         "新客户",
         {item("创建新标签", 70, 200), item("“新客户”", 150, 240)},
         std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<OcrItem> items = c.items;
        const auto row = loc.tag_row(items, c.tag, 100, 140);
        ASSERT_EQ(row.has_value(), c.want_cy.has_value()) << c.name;
        if (row) {
            EXPECT_EQ(row->cy, *c.want_cy) << c.name;
            EXPECT_EQ(row->tag_create_row, c.create) << c.name;
            const bool marked =
                std::any_of(items.begin(), items.end(), [](const OcrItem& i) { return i.tag_create_row; });
            EXPECT_EQ(marked, c.create) << c.name;
        }
    }
    std::vector<OcrItem> items = {item("同事", 60, 170)};
    EXPECT_FALSE(loc.tag_row(items, " ", 100, 140));
}

TEST(LocatorFileHelper, TakesTheUpperConversationRowLeftOfTheChatArea)
{
    const Locator loc(minimal());
    const platform::Rect rect{200, 100, 1200, 900};  // 1000 x 800
    const int search_cy = 40;
    struct Case {
        const char* name;
        std::vector<OcrItem> items;
        std::optional<int> want_cy;
    };
    const Case cases[] = {
        {"search box line and the chat area ignored",
         {item("文件传输助手", 150, 45), item("文件传输助手", 600, 200), item("文件传输助手", 150, 300)},
         300},
        {"the upper of two", {item("文件传输助手", 150, 400), item("文件传输助手", 150, 120)}, 120},
        {"one misread character", {item("文件传输肋手", 150, 130)}, 130},
        {"text inside a longer line is no row", {item("文件传输助手的网页", 150, 130)}, std::nullopt},
        {"bounds: 12 below, 90 % down, 55 % across",
         {item("文件传输助手", 150, 52), item("文件传输助手", 150, 721), item("文件传输助手", 551, 200),
          item("文件传输助手", 550, 720)},
         720},
    };
    for (const auto& c : cases) {
        const auto row = loc.file_helper_row(c.items, rect, search_cy);
        ASSERT_EQ(row.has_value(), c.want_cy.has_value()) << c.name;
        if (row) {
            EXPECT_EQ(row->cy, *c.want_cy) << c.name;
        }
    }
}

TEST(LocatorFieldBox, TakesTheUpperOfTwoBoxesUnderOneLabel)
{
    const Locator loc(minimal());
    platform::Image img(400, 400, {255, 255, 255});
    const platform::Rgb line{0xD0, 0xD0, 0xD0};
    for (int y : {40, 80, 100, 140}) {  // box 40..80, then 100..140
        img.fill({20, y, 380, y + 1}, line);
    }
    const auto box = loc.field_box(img, item("标签", 40, 20, 30, 14));
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, (BoxBelow{200, 60, 40, 80}));

    // The configured thresholds reach the finder: a stricter grey misses the lines.
    Json j = minimal();
    j["thresholds"]["border_gray"] = 200;
    EXPECT_FALSE(Locator(j).field_box(img, item("标签", 40, 20, 30, 14)));
}

TEST(SimOcr, ReadsWhatTheClientDrewRelativeToTheCapture)
{
    simtest::SimWorld world(1.0);
    auto& d = world.desktop();
    const auto main = world.client().main_window();
    const auto rect = *d.window_rect(main);
    const platform::Image image = d.capture(rect);
    ASSERT_EQ(world.ocr().source_of(image), rect);
    const auto items = world.ocr().read(image);
    ASSERT_FALSE(items.empty());
    const auto search = match_item(items, "搜索");
    ASSERT_TRUE(search);
    const auto p =
        *world.client().point_of(main, sim::wechat::HitKind::BOX, static_cast<int>(sim::wechat::BoxId::MAIN_SEARCH));
    EXPECT_NEAR(search->cy, p.y - rect.top, 4);
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_LE(items[i - 1].box[0].y, items[i].box[0].y + 10) << "reading order";
    }
    // An image the desktop never showed reads as nothing.
    EXPECT_TRUE(world.ocr().read(platform::Image(rect.width(), rect.height(), {1, 2, 3})).empty());
    EXPECT_TRUE(world.ocr().read(platform::Image()).empty());
}

// Display scale and theme.
using ScaleTheme = std::tuple<double, const char*>;
class LocatorOnSimulator : public ::testing::TestWithParam<ScaleTheme> {};

TEST_P(LocatorOnSimulator, FindsEverythingEachScreenShows)
{
    const Locator loc = shipped();
    simtest::SimWorld world(std::get<0>(GetParam()), std::get<1>(GetParam()));
    const auto screens = world.shoot();
    ASSERT_EQ(screens.size(), 12u);
    for (const auto& s : screens) {
        ASSERT_FALSE(s.truth.empty()) << s.name;
        for (const auto& f : simtest::check_screen(loc, s, s.truth)) {
            ADD_FAILURE() << f;
        }
    }
    // The chosen File Transfer row opens the assistant's chat.
    const auto& last = screens.back();
    const auto row = loc.file_helper_row(last.truth, {0, 0, last.rect.width(), last.rect.height()}, last.search_cy);
    ASSERT_TRUE(row);
    world.desktop().left_click({last.rect.left + row->cx, last.rect.top + row->cy});
    EXPECT_EQ(world.client().open_chat(), "文件传输助手");
}

INSTANTIATE_TEST_SUITE_P(ScalesAndThemes, LocatorOnSimulator,
                         ::testing::Combine(::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0),
                                            ::testing::Values("light", "dark")),
                         simtest::scale_and_theme_name<::testing::TestParamInfo<ScaleTheme>>);
