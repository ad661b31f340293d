#include "sim/wechat/paint.h"

#include "platform/os/process.h"
#include "utils/paths.h"
#include "utils/text.h"

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

namespace nivora::sim::wechat {
namespace {

struct FoundFace {
    std::filesystem::path file;
    int index = -1;  // -1: the face of the file's first family below
};

#ifdef _WIN32

// Font files tried in order in the Windows fonts folder: Noto Sans CJK when
// installed (the same pixels as on Linux), else the system's Chinese faces.
const char* const FONT_FILES[] = {"NotoSansCJK-Regular.ttc", "msyh.ttc", "msyh.ttf", "simhei.ttf", "simsun.ttc"};

std::optional<FoundFace> find_cjk_face()
{
    const auto windows = platform::environment_variable("WINDIR");
    const std::filesystem::path fonts = utils::to_path(windows ? *windows : "C:\\Windows") / "Fonts";
    for (const char* name : FONT_FILES) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(fonts / name, ec)) {
            return FoundFace{fonts / name, -1};
        }
    }
    return std::nullopt;
}

#else

// Faces tried in order; the first that fontconfig resolves to a file with
// CJK coverage wins.
const char* const FAMILIES[] = {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans SC", "sans-serif:lang=zh-cn"};

std::optional<FoundFace> find_cjk_face()
{
    FcInit();
    for (const char* family : FAMILIES) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (match == nullptr) {
            continue;
        }
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* chars = nullptr;
        bool cjk = false;
        std::optional<FoundFace> found;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch) {
                cjk = FcCharSetHasChar(chars, 0x5FAE) && FcCharSetHasChar(chars, 0x4FE1);  // 微信
            }
            if (cjk) {
                found = FoundFace{utils::to_path(reinterpret_cast<const char*>(file)), index};
            }
        }
        FcPatternDestroy(match);
        if (found) {
            return found;
        }
    }
    return std::nullopt;
}

#endif

// The whole file: FreeType reads it from memory, so the path never has to
// pass through a narrow C runtime call.
std::vector<unsigned char> read_font_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In a collection without a face chosen, the simplified Chinese one.
constexpr const char* PREFERRED_FAMILY = "Noto Sans CJK SC";

}  // namespace

struct Font::Face {
    std::vector<unsigned char> bytes;  // FreeType reads the face from here while it lives
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int size = 0;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face()
    {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    bool open(int index)
    {
        return FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face) == 0;
    }

    // The face of the collection whose family is `family`, else its first.
    bool open_family(const char* family)
    {
        if (!open(0)) {
            return false;
        }
        const FT_Long count = face->num_faces;
        for (FT_Long i = 0; i < count; ++i) {
            if (face->family_name != nullptr && std::string_view(face->family_name) == family) {
                return true;
            }
            FT_Done_Face(face);
            face = nullptr;
            if (!open(static_cast<int>(i + 1 < count ? i + 1 : 0))) {
                return false;
            }
        }
        return true;
    }
};

Font::Font() : face_(std::make_unique<Face>())
{
    const auto found = find_cjk_face();
    if (!found) {
        throw DesktopError("找不到中文字体（请安装 fonts-noto-cjk）");
    }
    file_ = utils::path_text(found->file);
    face_->bytes = read_font_file(found->file);
    const bool opened = !face_->bytes.empty() && FT_Init_FreeType(&face_->library) == 0 &&
                        (found->index >= 0 ? face_->open(found->index) : face_->open_family(PREFERRED_FAMILY));
    if (!opened) {
        throw DesktopError("中文字体无法加载：" + file_);
    }
}

Font::~Font() = default;

const Font::Glyph& Font::glyph(char32_t c, int px)
{
    const auto key = std::make_pair(c, px);
    if (const auto it = cache_.find(key); it != cache_.end()) {
        return it->second;
    }
    if (face_->size != px) {
        FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(px));
        face_->size = px;
    }
    Glyph g;
    if (FT_Load_Char(face_->face, c, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = face_->face->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.advance = static_cast<int>(slot->advance.x >> 6);
        g.alpha.resize(static_cast<std::size_t>(g.width) * g.height);
        for (int row = 0; row < g.height; ++row) {
            const unsigned char* src = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(row) * slot->bitmap.pitch;
            std::copy_n(src, g.width, g.alpha.begin() + static_cast<std::ptrdiff_t>(row) * g.width);
        }
    } else {
        g.advance = px / 2;
    }
    return cache_.emplace(key, std::move(g)).first->second;
}

int Font::width(const std::string& text, int px)
{
    std::lock_guard lock(mutex_);
    int w = 0;
    for (char32_t c : utils::code_points(text)) {
        w += glyph(c, px).advance;
    }
    return w;
}

Rect Font::draw(Image& canvas, int x, int y, const std::string& text, int px, Rgb color, bool bold, const Rect* clip)
{
    std::lock_guard lock(mutex_);
    // CJK faces put the ideographs' tops about 0.9 em above the baseline.
    const int baseline = y + static_cast<int>(std::lround(px * 1.08));
    int pen = x;
    for (char32_t c : utils::code_points(text)) {
        const Glyph& g = glyph(c, px);
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col) {
                const int a = g.alpha[static_cast<std::size_t>(row) * g.width + col];
                if (a == 0) {
                    continue;
                }
                const int gx = pen + g.left + col;
                const int gy = baseline - g.top + row;
                if (clip != nullptr && !clip->contains({gx, gy})) {
                    continue;
                }
                blend(canvas, gx, gy, color, a);
                if (bold) {
                    blend(canvas, gx + 1, gy, color, a);
                }
            }
        }
        pen += g.advance;
    }
    return Rect{x, y, pen + (bold ? 1 : 0), y + line_height(px)};
}

Font& shared_font()
{
    static std::mutex mutex;
    static std::unique_ptr<Font> font;
    std::lock_guard lock(mutex);
    if (!font) {
        font = std::make_unique<Font>();
    }
    return *font;
}

void blend(Image& img, int x, int y, Rgb c, int a)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height || a <= 0) {
        return;
    }
    a = std::min(a, 255);
    const Rgb old = img.at(x, y);
    const auto mix = [a](int from, int to) {
        return static_cast<std::uint8_t>((from * (255 - a) + to * a + 127) / 255);
    };
    img.set(x, y, {mix(old.r, c.r), mix(old.g, c.g), mix(old.b, c.b)});
}

namespace {

// Coverage of a pixel by a shape given by its signed distance (negative inside).
int coverage(double distance) { return static_cast<int>(std::lround(std::clamp(0.5 - distance, 0.0, 1.0) * 255)); }

double round_rect_distance(const Rect& r, int radius, double px, double py)
{
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double hx = r.width() / 2.0 - radius;
    const double hy = r.height() / 2.0 - radius;
    const double dx = std::max(std::abs(px - cx) - hx, 0.0);
    const double dy = std::max(std::abs(py - cy) - hy, 0.0);
    const double outside = std::hypot(dx, dy);
    const double inside = std::min(std::max(std::abs(px - cx) - hx, std::abs(py - cy) - hy), 0.0);
    return outside + inside - radius;
}

}  // namespace

void fill_round_rect(Image& img, const Rect& r, int radius, Rgb c)
{
    if (radius <= 0) {
        img.fill(r, c);
        return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            blend(img, x, y, c, coverage(round_rect_distance(r, radius, x + 0.5, y + 0.5)));
        }
    }
}

void stroke_rect(Image& img, const Rect& r, Rgb c, int width)
{
    img.fill({r.left, r.top, r.right, r.top + width}, c);
    img.fill({r.left, r.bottom - width, r.right, r.bottom}, c);
    img.fill({r.left, r.top, r.left + width, r.bottom}, c);
    img.fill({r.right - width, r.top, r.right, r.bottom}, c);
}

void stroke_round_rect(Image& img, const Rect& r, int radius, Rgb c, int width)
{
    if (radius <= 0) {
        stroke_rect(img, r, c, width);
        return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const double d = round_rect_distance(r, radius, x + 0.5, y + 0.5);
            blend(img, x, y, c, coverage(std::abs(d + width / 2.0) - width / 2.0));
        }
    }
}

void ring(Image& img, double cx, double cy, double radius, double thickness, Rgb c)
{
    const int x0 = static_cast<int>(std::floor(cx - radius - thickness - 1));
    const int x1 = static_cast<int>(std::ceil(cx + radius + thickness + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - thickness - 1));
    const int y1 = static_cast<int>(std::ceil(cy + radius + thickness + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius) - thickness / 2.0;
            blend(img, x, y, c, coverage(d));
        }
    }
}

void disc(Image& img, double cx, double cy, double radius, Rgb c)
{
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y) {
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            blend(img, x, y, c, coverage(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius));
        }
    }
}

void line(Image& img, double x0, double y0, double x1, double y1, double thickness, Rgb c)
{
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int left = static_cast<int>(std::floor(std::min(x0, x1) - thickness - 1));
    const int right = static_cast<int>(std::ceil(std::max(x0, x1) + thickness + 1));
    const int top = static_cast<int>(std::floor(std::min(y0, y1) - thickness - 1));
    const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + thickness + 1));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            double t = len > 0 ? ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len) : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double d = std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0))) - thickness / 2.0;
            blend(img, x, y, c, coverage(d));
        }
    }
}

}  // namespace nivora::sim::wechat
