// nivora-ocr on screenshots of the simulated client: the JSON it prints names
// what the locator finds, and a file that is no PNG is reported, not fatal.

#include "sim_screens.h"
#include "support/temp_dir.h"
#include "utils/json_util.h"
#include "wechat/png_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace nivora;
using utils::Json;

namespace {

struct ToolRun {
    int status = -1;
    Json out;
};

ToolRun run_tool(const std::string& args, const test::TempDir& dir)
{
    const auto out = dir / "out.json";
    const std::string command = std::string("\"") + NIVORA_OCR_TOOL + "\" " + args + " > \"" + out.string() + "\"";
    ToolRun r;
    r.status = std::system(command.c_str());
    const auto parsed = utils::parse_json_text(test::read_text(out));
    r.out = parsed.value_or(Json());
    return r;
}

}  // namespace

TEST(OcrTool, PrintsItemsAnchorsPlusAndFieldBoxesPerImage)
{
    test::TempDir dir;
    wechat::simtest::SimWorld world(1.0);
    const auto screens = world.shoot();
    const auto screen = [&](const std::string& name) {
        const auto it = std::find_if(screens.begin(), screens.end(), [&](const auto& s) { return s.name == name; });
        EXPECT_NE(it, screens.end()) << name;
        return it->image;
    };
    wechat::save_png(dir / "menu.png", screen("main_menu"));
    wechat::save_png(dir / "apply.png", screen("apply"));
    test::write_text(dir / "broken.png", "not a picture");

    const ToolRun r = run_tool("\"" + (dir / "menu.png").string() + "\" \"" + (dir / "apply.png").string() + "\" \"" +
                                   (dir / "broken.png").string() + "\"",
                               dir);
    EXPECT_NE(r.status, 0);  // one image could not be read
    ASSERT_TRUE(r.out.is_array());
    ASSERT_EQ(r.out.size(), 3u);

    const Json& menu = r.out[0];
    EXPECT_EQ(menu["width"], 960);
    const auto items = menu["items"];
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const Json& i) { return i["text"] == "添加朋友"; }));
    const Json& add = menu["anchors"]["menu_add_friend"];
    ASSERT_TRUE(add["found"].get<bool>());
    EXPECT_EQ(add["item"]["text"], "添加朋友");
    EXPECT_FALSE(menu["anchors"]["add_button"]["found"].get<bool>());
    ASSERT_TRUE(menu["plus"].is_object());
    const int plus_cx = menu["plus"]["cx"];
    const int plus_cy = menu["plus"]["cy"];
    EXPECT_NEAR(plus_cx, 285, 3);
    EXPECT_NEAR(plus_cy, 31, 3);

    const Json& apply = r.out[1];
    EXPECT_TRUE(apply["plus"].is_null());
    for (const char* label : {"verify_label", "remark_label", "tag_label"}) {
        EXPECT_TRUE(apply["field_box"][label]["found"].get<bool>()) << label;
        EXPECT_TRUE(apply["field_box"][label]["box"].is_object()) << label;
    }

    EXPECT_TRUE(r.out[2].contains("error"));
    EXPECT_FALSE(r.out[2].contains("items"));
}

TEST(OcrTool, AScreenshotOfAWholeUltraWideDesktopIsReadAtItsOwnSize)
{
    test::TempDir dir;
    wechat::simtest::SimWorld world(1.0);
    const auto screens = world.shoot();
    const auto menu = std::find_if(screens.begin(), screens.end(), [](const auto& s) { return s.name == "main_menu"; });
    ASSERT_NE(menu, screens.end());
    platform::Image desktop(5120, 1440, {0x3A, 0x6E, 0xA5});
    desktop.blit(menu->image, 4000, 300);
    wechat::save_png(dir / "desktop.png", desktop);

    const ToolRun r = run_tool("\"" + (dir / "desktop.png").string() + "\"", dir);
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(r.out.is_array());
    ASSERT_EQ(r.out.size(), 1u);
    const Json& add = r.out[0]["anchors"]["menu_add_friend"];
    ASSERT_TRUE(add["found"].get<bool>());
    EXPECT_GT(add["item"]["cx"].get<int>(), 4000);
    ASSERT_TRUE(r.out[0]["plus"].is_object());
    EXPECT_NEAR(r.out[0]["plus"]["cx"].get<int>(), 4000 + 285, 3);
    EXPECT_NEAR(r.out[0]["plus"]["cy"].get<int>(), 300 + 31, 3);
}

TEST(OcrTool, WithoutImagesShowsUsage)
{
    test::TempDir dir;
    EXPECT_NE(run_tool("", dir).status, 0);
    EXPECT_NE(run_tool("--locator \"" + (dir / "missing.json").string() + "\" x.png", dir).status, 0);
}
