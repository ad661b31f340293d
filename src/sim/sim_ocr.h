#pragma once

#include "sim/sim_desktop.h"
#include "sim/wechat/client.h"
#include "wechat/ocr.h"

#include <optional>
#include <vector>

// An OCR engine for the simulated client that reads exactly what the client
// drew: each visible text with its rectangle, in reading order. It lets the
// locator and the actions be tested fast and without recognition errors; the
// real engine is tested on the same pixels separately. Like the real engine,
// it loses text that its detector's downscale of a large image makes too
// small to see.
namespace nivora::sim {

class SimOcr final : public nivora::wechat::OcrEngine {
public:
    SimOcr(SimDesktop& desktop, wechat::WeChatClient& client);

    // Finds the screen rectangle the image was captured from (a window of the
    // desktop, a reading tile of one, or the whole virtual screen, with
    // identical pixels) and gives the client's texts visible there that stay
    // legible. An image that matches no rectangle gives no items.
    std::vector<nivora::wechat::OcrItem> read(const Image& image) override;

    // The items of a known screen rectangle, relative to its top-left corner;
    // every text, however large the rectangle.
    std::vector<nivora::wechat::OcrItem> read_rect(const Rect& rect);

    // The rectangle the image was captured from, if any.
    std::optional<Rect> source_of(const Image& image);

private:
    SimDesktop& desktop_;
    wechat::WeChatClient& client_;
};

}  // namespace nivora::sim
