#include "sim_screens.h"

#include "utils/text.h"
#include "wechat/vision.h"

#include <chrono>
#include <cstdlib>
#include <iterator>

namespace nivora::wechat::simtest {

using namespace nivora::platform;
using namespace nivora::sim;
using namespace nivora::sim::wechat;

Scenario walk_scenario(double scale, const std::string& theme)
{
    Scenario s;
    s.name = "locator";
    s.scale = scale;
    s.theme = theme;
    if (scale > 1.5) {
        s.monitors = {{0, 0, 3840, 2160}};
    }
    s.tags = {"客户A", "客户B", EXISTING_TAG, "供应商"};
    s.chats = {"王芳", "文件传输助手", "销售部群"};
    s.directory = {
        Person{.phone = STRANGER_PHONE, .kind = PersonKind::STRANGER, .nickname = "王五", .region = "广东 深圳"},
        Person{.phone = FRIEND_PHONE,
               .kind = PersonKind::FRIEND,
               .nickname = "赵六",
               .wechat_id = "zhaoliu88",
               .remark = "赵六-星河科技",
               .tags = {"客户A"}},
        Person{.phone = MISSING_PHONE, .kind = PersonKind::NOT_FOUND},
    };
    return s;
}

SimWorld::SimWorld(double scale, const std::string& theme)
    : clock_(utils::from_local(2026, 3, 2, 10, 0, 0)), desktop_(clock_, desktop_config(walk_scenario(scale, theme))),
      client_(WeChatClient::launch(desktop_, walk_scenario(scale, theme))), ocr_(desktop_, *client_)
{
}

void SimWorld::settle()
{
    clock_.advance(std::chrono::seconds(2));
    desktop_.top_windows();
}

void SimWorld::click(std::optional<Point> p)
{
    if (p) {
        desktop_.left_click(*p);
    }
    settle();
}

void SimWorld::paste(const std::string& text)
{
    desktop_.set_clipboard_text(text);
    desktop_.send_key(Key::SELECT_ALL);
    desktop_.send_key(Key::PASTE);
    settle();
}

Screen SimWorld::shot(WindowId w, std::string name)
{
    settle();
    Screen s;
    s.name = std::move(name);
    s.rect = desktop_.window_rect(w).value_or(Rect{});
    s.image = desktop_.capture(s.rect);
    s.truth = ocr_.read(s.image);
    return s;
}

namespace {

int rel_y(const std::optional<Point>& p, const Rect& r) { return p ? p->y - r.top : -1000; }

// The centre y of the first text drawn in w that contains part.
int text_y(WeChatClient& c, WindowId w, const std::string& part, const Rect& r)
{
    for (const auto& t : c.drawn_texts(w)) {
        if (t.text.find(part) != std::string::npos) {
            return (t.rect.top + t.rect.bottom) / 2 - r.top;
        }
    }
    return -1000;
}

}  // namespace

std::vector<Screen> SimWorld::shoot()
{
    WeChatClient& c = *client_;
    std::vector<Screen> out;
    const std::vector<std::string> add_results = {"add_button", "already_friend", "friend_profile", "add_not_found",
                                                  "add_not_found_hint"};

    WindowId main = c.main_window();
    Screen s = shot(main, "main");
    s.present = {"main_search_entry", "add_search_entry"};
    s.absent = {"menu_anchor", "menu_add_friend", "add_button", "cancel", "confirm"};
    s.plus = true;
    out.push_back(std::move(s));

    click(c.point_of(main, HitKind::PLUS));
    s = shot(main, "main_menu");
    s.present = {"menu_anchor", "menu_add_friend", "main_search_entry"};
    s.plus = true;
    out.push_back(std::move(s));

    click(c.text_point(c.window_of(WinKind::MENU), "添加朋友"));
    const WindowId add = c.window_of(WinKind::ADD);
    s = shot(add, "add_empty");
    s.present = {"add_search_entry"};
    s.absent = add_results;
    s.absent.push_back("add_search_button");
    out.push_back(std::move(s));

    const auto search = [&](const std::string& phone, const std::string& name) {
        click(c.point_of(add, HitKind::BOX, static_cast<int>(BoxId::ADD_SEARCH)));
        paste(phone);
        click(c.point_of(add, HitKind::SEARCH_BUTTON));
        Screen r = shot(add, name);
        r.phone = phone;
        return r;
    };
    s = search(FRIEND_PHONE, "add_friend");
    s.present = {"already_friend", "friend_profile", "remark_label", "tag_label"};
    s.absent = {"add_button", "add_not_found", "add_not_found_hint"};
    out.push_back(std::move(s));

    s = search(MISSING_PHONE, "add_not_found");
    s.present = {"add_not_found", "add_not_found_hint"};
    s.absent = {"add_button", "already_friend", "friend_profile"};
    out.push_back(std::move(s));

    click(c.point_of(add, HitKind::BOX, static_cast<int>(BoxId::ADD_SEARCH)));
    paste(STRANGER_PHONE);
    s = shot(add, "add_typed");
    s.present = {"add_search_button"};
    s.absent = add_results;
    s.phone = STRANGER_PHONE;
    out.push_back(std::move(s));

    s = search(STRANGER_PHONE, "add_stranger");
    s.present = {"add_button"};
    s.absent = {"already_friend", "friend_profile", "add_not_found", "add_not_found_hint"};
    out.push_back(std::move(s));

    click(c.point_of(add, HitKind::ADD_TO_CONTACTS));
    const WindowId apply = c.window_of(WinKind::APPLY);
    s = shot(apply, "apply");
    s.present = {"verify_label",    "remark_label", "tag_label", "permission_label",
                 "tag_placeholder", "cancel",       "confirm"};
    for (const auto& [label, box] : {std::pair{"verify_label", BoxId::VERIFY}, std::pair{"remark_label", BoxId::REMARK},
                                     std::pair{"tag_label", BoxId::TAG}}) {
        s.boxes.emplace_back(label, rel_y(c.point_of(apply, HitKind::BOX, static_cast<int>(box)), s.rect));
    }
    s.chips = std::vector<std::string>{};
    out.push_back(std::move(s));

    click(c.point_of(apply, HitKind::BOX, static_cast<int>(BoxId::TAG)));
    paste(EXISTING_TAG);
    s = shot(apply, "apply_dropdown_existing");
    s.present = {"tag_label"};
    s.tag = EXISTING_TAG;
    s.tag_row_cy = text_y(c, c.window_of(WinKind::DROPDOWN), EXISTING_TAG, s.rect);
    out.push_back(std::move(s));

    paste(NEW_TAG);
    s = shot(apply, "apply_dropdown_create");
    s.present = {"tag_create"};
    s.tag = NEW_TAG;
    s.tag_row_cy = text_y(c, c.window_of(WinKind::DROPDOWN), NEW_TAG, s.rect);
    out.push_back(std::move(s));

    click(c.point_of(c.window_of(WinKind::DROPDOWN), HitKind::DROP_ROW, 0));
    const Rect a = desktop_.window_rect(apply).value_or(Rect{});
    const Point blank = [&] {
        // The strip above the buttons closes the drop-down and keeps the choice.
        const int w = a.width();
        const int h = a.height();
        return Point{a.left + w / 2, a.top + static_cast<int>(h * 0.89)};
    }();
    click(blank);
    s = shot(apply, "apply_tagged");
    s.present = {"tag_label", "permission_label"};
    s.absent = {"tag_placeholder"};
    s.chips = std::vector<std::string>{NEW_TAG};
    out.push_back(std::move(s));
    click(c.point_of(apply, HitKind::CANCEL));
    desktop_.post_close(add);
    settle();

    main = c.main_window();
    const Rect m = desktop_.window_rect(main).value_or(Rect{});
    const int search_cy = rel_y(c.point_of(main, HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)), m);
    click(c.point_of(main, HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)));
    paste(FILE_HELPER);
    s = shot(main, "main_search");
    s.search_cy = search_cy;
    s.file_helper_cy = rel_y(c.point_of(main, HitKind::RESULT_ROW, 0), s.rect);
    s.present = {"file_helper_row"};
    out.push_back(std::move(s));
    return out;
}

std::vector<std::string> check_screen(const Locator& locator, const Screen& screen, std::vector<OcrItem> items)
{
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& what) { faults.push_back(screen.name + ": " + what); };
    const auto near = [](int got, int want, int tolerance) { return std::abs(got - want) <= tolerance; };
    const int tolerance = std::max(4, screen.rect.height() / 120);

    for (const auto& key : screen.present) {
        if (!locator.has(items, key)) {
            fault(key + " not found");
        }
    }
    for (const auto& key : screen.absent) {
        if (const auto hit = locator.find(items, key)) {
            fault(key + " found in \"" + hit->text + "\"");
        }
    }
    if (screen.plus && !locator.plus(screen.image, items)) {
        fault("no \"+\"");
    }
    // The search box's magnifier may be read as a letter before the number;
    // every digit must be right.
    const auto reads_phone = [&](const OcrItem& i) {
        const std::string t = norm(i.text);
        std::string digits;
        std::copy_if(t.begin(), t.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
        return digits == screen.phone && t.ends_with(screen.phone);
    };
    if (!screen.phone.empty() && std::none_of(items.begin(), items.end(), reads_phone)) {
        fault("phone " + screen.phone + " not read exactly");
    }
    for (const auto& [key, want] : screen.boxes) {
        const auto label = locator.find(items, key);
        const auto box = label ? locator.field_box(screen.image, *label) : std::nullopt;
        if (!box || !near(box->cy, want, tolerance)) {
            fault("box under " + key + " at " + (box ? std::to_string(box->cy) : "none") + ", want " +
                  std::to_string(want));
        }
    }
    if (!screen.tag.empty()) {
        const auto label = locator.find(items, "tag_label");
        const auto box = label ? locator.field_box(screen.image, *label) : std::nullopt;
        const auto row = box ? locator.tag_row(items, screen.tag, box->top, box->bottom) : std::nullopt;
        if (!row || !near(row->cy, screen.tag_row_cy, tolerance)) {
            fault("tag row for " + screen.tag + " at " + (row ? std::to_string(row->cy) : "none") + ", want " +
                  std::to_string(screen.tag_row_cy));
        } else if (row->tag_create_row != (screen.tag == NEW_TAG)) {
            fault("tag row for " + screen.tag + " marked wrongly");
        }
    }
    if (screen.chips) {
        const auto chips = locator.read_chips(items);
        if (!chips || *chips != *screen.chips) {
            std::string got;
            for (const auto& c : chips.value_or(std::vector<std::string>{"<none>"})) {
                got += "[" + c + "]";
            }
            fault("chips " + got);
        }
    }
    if (screen.file_helper_cy != 0) {
        const Rect window{0, 0, screen.rect.width(), screen.rect.height()};
        const auto row = locator.file_helper_row(items, window, screen.search_cy);
        if (!row || !near(row->cy, screen.file_helper_cy, tolerance * 3)) {
            fault("file helper row at " + (row ? std::to_string(row->cy) : "none") + ", want " +
                  std::to_string(screen.file_helper_cy));
        }
    }
    return faults;
}

}  // namespace nivora::wechat::simtest
