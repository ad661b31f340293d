#pragma once

#include "sim/sim_desktop.h"
#include "sim/sim_ocr.h"
#include "sim/wechat/client.h"
#include "utils/clock.h"
#include "wechat/locator.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// The simulated client's screens, walked to as a person would, captured once
// each, with what the locator must find on them. Shared by the locator tests
// over the simulator's own text boxes and over the real OCR engine.
namespace nivora::wechat::simtest {

inline constexpr const char* STRANGER_PHONE = "13800001111";
inline constexpr const char* FRIEND_PHONE = "13900002222";
inline constexpr const char* MISSING_PHONE = "13700003333";
inline constexpr const char* NEW_TAG = "新客户";
inline constexpr const char* EXISTING_TAG = "同事";

struct Screen {
    std::string name;
    platform::Rect rect;  // screen pixels of the capture
    platform::Image image;
    std::vector<OcrItem> truth;        // the texts the client drew there, as SimOcr reads them
    std::vector<std::string> present;  // anchor keys that must be found
    std::vector<std::string> absent;   // anchor keys that must not be found
    bool plus = false;                 // the "+" must be found
    std::string phone;                 // a number that must be read exactly
    // Field labels and the box each must lead to (window pixels, centre y).
    std::vector<std::pair<std::string, int>> boxes;
    // The tag to choose in the drop-down and the centre y of the row to click.
    std::string tag;
    int tag_row_cy = 0;
    // The chips the tag box must read as, when checked.
    std::optional<std::vector<std::string>> chips;
    // The conversation row of the File Transfer assistant, centre y; 0: none.
    int file_helper_cy = 0;
    int search_cy = 0;  // centre y of the main search box
};

// A simulated desktop with the client at one display scale, in a theme
// ("light" or "dark").
class SimWorld {
public:
    explicit SimWorld(double scale, const std::string& theme = "light");

    sim::SimDesktop& desktop() { return desktop_; }
    sim::wechat::WeChatClient& client() { return *client_; }
    sim::SimOcr& ocr() { return ocr_; }

    // Walks through every screen; the client ends with the File Transfer
    // assistant's name searched in the main window.
    std::vector<Screen> shoot();

private:
    void settle();
    void click(std::optional<platform::Point> p);
    void paste(const std::string& text);
    Screen shot(platform::WindowId w, std::string name);

    utils::FakeClock clock_;
    sim::SimDesktop desktop_;
    std::shared_ptr<sim::wechat::WeChatClient> client_;
    sim::SimOcr ocr_;
};

// The basic scenario the walk expects.
// From 175 % on, the desktop is a 3840 x 2160 monitor, as such scales are used on.
sim::wechat::Scenario walk_scenario(double scale, const std::string& theme = "light");

// "Scale175Dark": a test name for a (display scale, theme) parameter.
template <typename Info> std::string scale_and_theme_name(const Info& info)
{
    const std::string theme = std::get<1>(info.param);
    return "Scale" + std::to_string(std::lround(std::get<0>(info.param) * 100)) + (theme == "dark" ? "Dark" : "Light");
}

// What went wrong on a screen read as items, one line per fault; empty when
// the locator finds everything the screen promises.
std::vector<std::string> check_screen(const Locator& locator, const Screen& screen, std::vector<OcrItem> items);

}  // namespace nivora::wechat::simtest
