#pragma once

#include "sim/desktop_types.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Drawing for the simulated client: flat shapes and anti-aliased CJK text on
// an RGB canvas. Text goes through FreeType with a CJK face: the one that
// fontconfig finds (Noto Sans CJK SC, else WenQuanYi), or on Windows one from
// the fonts folder; so the pixels are those a real OCR engine could read.
namespace nivora::sim::wechat {

// A text as drawn, with its box in the canvas's pixels.
struct DrawnText {
    std::string text;
    Rect rect;
};

class Font {
public:
    // Finds a CJK face; throws DesktopError when none exists.
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& file() const { return file_; }
    // Advance width of the text in pixels at the given pixel size.
    int width(const std::string& text, int px);
    // Draws the text with its top-left corner at (x, y); the box spans the
    // line height of the size. Returns the box.
    Rect draw(Image& canvas, int x, int y, const std::string& text, int px, Rgb color, bool bold = false,
              const Rect* clip = nullptr);
    // Height of a line of text at the size.
    static int line_height(int px) { return px + px / 3 + 1; }

private:
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        int advance = 0;
        std::vector<unsigned char> alpha;
    };
    const Glyph& glyph(char32_t c, int px);

    struct Face;
    std::unique_ptr<Face> face_;
    std::string file_;
    std::map<std::pair<char32_t, int>, Glyph> cache_;
    std::mutex mutex_;  // one font serves every desktop of the process
};

// The one font of the process, made on first use.
Font& shared_font();

// Blends c over the pixel with coverage a in [0, 255].
void blend(Image& img, int x, int y, Rgb c, int a);
void fill_round_rect(Image& img, const Rect& r, int radius, Rgb c);
// A one-pixel (or `width`) border inside r.
void stroke_rect(Image& img, const Rect& r, Rgb c, int width = 1);
void stroke_round_rect(Image& img, const Rect& r, int radius, Rgb c, int width = 1);
// An anti-aliased ring of the given thickness centred at (cx, cy).
void ring(Image& img, double cx, double cy, double radius, double thickness, Rgb c);
void disc(Image& img, double cx, double cy, double radius, Rgb c);
// A straight anti-aliased line of the given thickness.
void line(Image& img, double x0, double y0, double x1, double y1, double thickness, Rgb c);

}  // namespace nivora::sim::wechat
