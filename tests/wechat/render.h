#pragma once

#include "platform/desktop.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Messenger-like windows drawn with a real CJK font, for the tests and the
// benchmark of the OCR engine: every text is known, so what the engine reads
// can be checked.
namespace nivora::test {

using platform::Image;
using platform::Rect;
using platform::Rgb;

// Draws UTF-8 text with Noto Sans CJK SC through FreeType.
class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws text with the top of its line box at y; returns the ink's
    // bounding rectangle (empty for blank text).
    Rect draw(Image& image, int x, int y, std::string_view text, int px, Rgb colour);
    // Advance width of the text.
    int width(std::string_view text, int px);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Light-grey ring with a cross, as the "+" button beside the search box.
void draw_plus(Image& image, int cx, int cy, int radius, Rgb colour);
void draw_rect_outline(Image& image, const Rect& r, Rgb colour);

struct SampleWindow {
    std::string name;
    Image image;
    std::vector<std::string> anchors;  // words the program looks for
    std::vector<std::string> phones;   // numbers that must be read exactly
    bool has_plus = false;
};

// A main window, the add-friend window (found and not found), a profile card,
// the application form and a blank window, at a display scale.
std::vector<SampleWindow> sample_windows(double scale);

}  // namespace nivora::test
