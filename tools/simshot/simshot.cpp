// nivora-simshot: renders the screens of the simulated WeChat client for a
// scenario to PNG files, walking through them as a person would.
//
//   nivora-simshot <scenario.json> <outdir> [scale ...]
//
// With scales (1.0 1.25 1.5) each scale goes to a subfolder named by its
// percentage; without, the scenario's own scale is used.

#include "sim/wechat/client.h"
#include "utils/clock.h"
#include "utils/paths.h"
#include "wechat/png_file.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;
using namespace nivora;
using namespace nivora::platform;
using namespace nivora::sim;
using namespace nivora::sim::wechat;

namespace {

class Shooter {
public:
    Shooter(const Scenario& s, fs::path dir)
        : clock_(utils::from_local(2026, 3, 2, 10, 0, 0)), desktop_(clock_, desktop_config(s)), dir_(std::move(dir))
    {
        client_ = WeChatClient::launch(desktop_, s);
    }

    void settle()
    {
        clock_.advance(std::chrono::seconds(2));
        desktop_.top_windows();
    }

    void shot(WindowId w, const std::string& name)
    {
        settle();
        if (w == 0 || !desktop_.is_window(w)) {
            std::cerr << "跳过 " << name << "：窗口不在\n";
            return;
        }
        const Rect r = desktop_.restored_rect(w).value_or(Rect{});
        nivora::wechat::save_png(dir_ / (name + ".png"), desktop_.capture(r));
        std::cout << utils::path_text(dir_ / (name + ".png")) << '\n';
    }

    void click(std::optional<Point> p)
    {
        if (p) {
            desktop_.left_click(*p);
        }
        settle();
    }
    void paste(const std::string& text)
    {
        desktop_.set_clipboard_text(text);
        desktop_.send_key(Key::SELECT_ALL);
        desktop_.send_key(Key::PASTE);
        settle();
    }

    void run()
    {
        const Scenario& s = client_->scenario();
        WeChatClient& c = *client_;
        WindowId main = c.main_window();
        desktop_.restore(main);
        shot(main, "main");
        click(c.point_of(main, HitKind::PLUS));
        shot(main, "main_menu");
        click(c.text_point(c.window_of(WinKind::MENU), ADD_TITLE));
        const WindowId add = c.window_of(WinKind::ADD);
        shot(add, "add_empty");

        // One search per kind of directory entry, the stranger last.
        const Person* stranger = nullptr;
        for (const auto& p : s.directory) {
            if (p.kind == PersonKind::STRANGER && stranger == nullptr) {
                stranger = &p;
                continue;
            }
            const std::string name = p.kind == PersonKind::FRIEND ? "add_friend" : "add_not_found";
            search(add, p.phone, name);
        }
        search(add, "19900000000", "add_unknown_number");
        if (stranger != nullptr) {
            desktop_.left_click(*c.point_of(add, HitKind::BOX, static_cast<int>(BoxId::ADD_SEARCH)));
            paste(stranger->phone);
            shot(add, "add_typed");
            search(add, stranger->phone, "add_stranger");
            click(c.point_of(add, HitKind::ADD_TO_CONTACTS));
            const WindowId apply = c.window_of(WinKind::APPLY);
            shot(apply, "apply");
            click(c.point_of(apply, HitKind::BOX, static_cast<int>(BoxId::TAG)));
            shot(apply, "apply_dropdown");
            paste("新客户");
            shot(apply, "apply_dropdown_create");
            click(c.point_of(c.window_of(WinKind::DROPDOWN), HitKind::DROP_ROW, 0));
            const Rect a = desktop_.restored_rect(apply).value_or(Rect{});
            if (const auto cancel = c.point_of(apply, HitKind::CANCEL)) {
                click(Point{(a.left + a.right) / 2, cancel->y - static_cast<int>(48 * s.scale)});
            }
            shot(apply, "apply_tagged");
            click(c.point_of(apply, HitKind::CANCEL));
        }
        desktop_.post_close(add);
        settle();

        main = c.main_window();
        click(c.point_of(main, HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)));
        paste(FILE_HELPER);
        shot(main, "main_search");
        click(c.point_of(main, HitKind::RESULT_ROW, 0));
        click(c.point_of(main, HitKind::BOX, static_cast<int>(BoxId::CHAT_INPUT)));
        paste("今日第 3 条 | 王五 | 星河科技 | 13800001111");
        shot(main, "chat_file_helper");
        click(c.point_of(main, HitKind::RAIL_FAVORITES));
        click(c.point_of(main, HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)));
        paste(FILE_HELPER);
        shot(main, "favorites_search");

        const Rect screen = desktop_.virtual_screen();
        nivora::wechat::save_png(dir_ / "desktop.png", desktop_.capture(screen));
        std::cout << utils::path_text(dir_ / "desktop.png") << '\n';
    }

private:
    void search(WindowId add, const std::string& phone, const std::string& name)
    {
        WeChatClient& c = *client_;
        click(c.point_of(add, HitKind::BOX, static_cast<int>(BoxId::ADD_SEARCH)));
        paste(phone);
        click(c.point_of(add, HitKind::SEARCH_BUTTON));
        shot(add, name);
        if (const WindowId prompt = c.window_of(WinKind::PROMPT)) {
            shot(prompt, name + "_prompt");
            click(c.point_of(prompt, HitKind::PROMPT_OK));
        }
    }

    utils::FakeClock clock_;
    SimDesktop desktop_;
    fs::path dir_;
    std::shared_ptr<WeChatClient> client_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "用法：nivora-simshot <场景.json> <输出目录> [缩放 ...]\n";
        return 2;
    }
    try {
        Scenario s = load_scenario(utils::to_path(argv[1]));
        const fs::path out = utils::to_path(argv[2]);
        std::vector<double> scales;
        for (int i = 3; i < argc; ++i) {
            scales.push_back(std::stod(argv[i]));
        }
        if (scales.empty()) {
            fs::create_directories(out);
            Shooter(s, out).run();
            return 0;
        }
        for (double scale : scales) {
            s.scale = scale;
            s.main_window.reset();
            const fs::path dir = out / std::to_string(static_cast<int>(std::lround(scale * 100)));
            fs::create_directories(dir);
            Shooter(s, dir).run();
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
