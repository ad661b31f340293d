// nivora-ocr IMAGE... [--locator FILE]
//
// Reads screenshots (PNG) with the program's OCR engine and prints, as a JSON
// array with one object per image, the text lines read and what the locator
// finds in them: every anchor, the "+" button and the box under each field
// label. For support staff looking at the screenshots kept in logs, and for
// tests and benchmarks.

#include "utils/json_util.h"
#include "utils/paths.h"
#include "wechat/locator.h"
#include "wechat/ocr.h"
#include "wechat/png_file.h"
#include "wechat/vision.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

using namespace nivora;
using utils::Json;

namespace {

constexpr const char* USAGE = "用法：nivora-ocr 图片.png... [--locator 配置文件]";

// The labels whose input box the locator looks for.
constexpr std::string_view FIELD_LABELS[] = {wechat::anchor::VERIFY_LABEL, wechat::anchor::REMARK_LABEL,
                                             wechat::anchor::TAG_LABEL};

// The arguments in UTF-8, whatever the system's code page.
std::vector<std::string> arguments(int argc, char** argv)
{
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 1; wide != nullptr && i < n; ++i) {
        args.push_back(utils::path_text(std::filesystem::path(wide[i])));
    }
    LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
#endif
    return args;
}

Json item_json(const wechat::OcrItem& item)
{
    Json box = Json::array();
    for (const auto& p : item.box) {
        box.push_back(Json::array({p.x, p.y}));
    }
    return Json{{"text", item.text}, {"score", item.score}, {"box", box}, {"cx", item.cx}, {"cy", item.cy}};
}

Json found_json(const std::optional<wechat::OcrItem>& item)
{
    Json j{{"found", item.has_value()}};
    if (item) {
        j["item"] = item_json(*item);
    }
    return j;
}

Json read_image(wechat::OcrEngine& engine, const wechat::Locator& locator, const std::string& file)
{
    Json out{{"image", file}};
    platform::Image image;
    try {
        image = wechat::load_png(utils::to_path(file));
    } catch (const std::exception& e) {
        out["error"] = e.what();
        return out;
    }
    out["width"] = image.width;
    out["height"] = image.height;

    // A screenshot of a whole wide desktop is read in tiles, as the program reads wide windows.
    const std::vector<wechat::OcrItem> items = wechat::ocr_tiled(engine, image);
    Json listed = Json::array();
    for (const auto& item : items) {
        listed.push_back(item_json(item));
    }
    out["items"] = listed;

    Json anchors = Json::object();
    for (const auto key : wechat::ANCHOR_KEYS) {
        anchors[std::string(key)] = found_json(locator.find(items, key));
    }
    out["anchors"] = anchors;

    const auto plus = locator.plus(image, items);
    out["plus"] = plus ? Json{{"cx", plus->cx},
                              {"cy", plus->cy},
                              {"w", plus->w},
                              {"h", plus->h},
                              {"text_height", plus->text_height}}
                       : Json(nullptr);

    Json boxes = Json::object();
    for (const auto key : FIELD_LABELS) {
        const auto label = locator.find(items, key);
        Json j = found_json(label);
        const auto box = label ? locator.field_box(image, *label) : std::nullopt;
        j["box"] =
            box ? Json{{"cx", box->cx}, {"cy", box->cy}, {"top", box->top}, {"bottom", box->bottom}} : Json(nullptr);
        boxes[std::string(key)] = j;
    }
    out["field_box"] = boxes;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::vector<std::string> images;
    std::optional<std::string> locator_file;
    const std::vector<std::string> args = arguments(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--locator") {
            if (i + 1 >= args.size()) {
                std::cerr << "--locator 后面要写配置文件\n" << USAGE << "\n";
                return 2;
            }
            locator_file = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << USAGE << "\n";
            return 0;
        } else {
            images.push_back(args[i]);
        }
    }
    if (images.empty()) {
        std::cerr << USAGE << "\n";
        return 2;
    }

    try {
        const wechat::Locator locator =
            locator_file ? wechat::Locator(utils::to_path(*locator_file)) : wechat::Locator();
        // Missing models fail here, before any image.
        const std::unique_ptr<wechat::OcrEngine> engine = wechat::make_ppocr_engine();
        Json all = Json::array();
        bool failed = false;
        for (const auto& file : images) {
            all.push_back(read_image(*engine, locator, file));
            failed = failed || all.back().contains("error");
        }
        std::cout << utils::dump_json(all) << "\n";
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
}
