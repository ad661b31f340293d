#include "render.h"

#include "utils/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nivora::test {

namespace {

const char* const FONT_FILE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

Rgb blend(Rgb under, Rgb over, int alpha)
{
    auto mix = [alpha](int a, int b) { return static_cast<std::uint8_t>((a * (255 - alpha) + b * alpha + 127) / 255); };
    return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b)};
}

}  // namespace

struct TextPainter::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Impl()
    {
        if (FT_Init_FreeType(&library) != 0) {
            throw std::runtime_error("FreeType did not start");
        }
        // The collection holds JP, KR, SC, TC and HK faces; pick SC.
        for (FT_Long i = 0; i < 8; ++i) {
            FT_Face f = nullptr;
            if (FT_New_Face(library, FONT_FILE, i, &f) != 0) {
                break;
            }
            if (std::string_view(f->family_name).find(" SC") != std::string_view::npos) {
                face = f;
                break;
            }
            FT_Done_Face(f);
        }
        if (face == nullptr) {
            FT_Done_FreeType(library);
            throw std::runtime_error(std::string("no SC face in ") + FONT_FILE);
        }
    }

    ~Impl()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

TextPainter::TextPainter() : impl_(std::make_unique<Impl>()) {}
TextPainter::~TextPainter() = default;

int TextPainter::width(std::string_view text, int px)
{
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(px));
    long pen = 0;
    for (char32_t c : utils::code_points(text)) {
        if (FT_Load_Char(impl_->face, c, FT_LOAD_DEFAULT) == 0) {
            pen += impl_->face->glyph->advance.x;
        }
    }
    return static_cast<int>(pen >> 6);
}

Rect TextPainter::draw(Image& image, int x, int y, std::string_view text, int px, Rgb colour)
{
    FT_Face face = impl_->face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    const int baseline = y + static_cast<int>(face->size->metrics.ascender >> 6);
    long pen = static_cast<long>(x) << 6;
    Rect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (char32_t c : utils::code_points(text)) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        const int left = static_cast<int>(pen >> 6) + g->bitmap_left;
        const int top = baseline - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int alpha = g->bitmap.buffer[row * g->bitmap.pitch + col];
                const int px_x = left + static_cast<int>(col);
                const int px_y = top + static_cast<int>(row);
                if (alpha == 0 || px_x < 0 || px_y < 0 || px_x >= image.width || px_y >= image.height) {
                    continue;
                }
                image.set(px_x, px_y, blend(image.at(px_x, px_y), colour, alpha));
                ink.left = std::min(ink.left, px_x);
                ink.top = std::min(ink.top, px_y);
                ink.right = std::max(ink.right, px_x + 1);
                ink.bottom = std::max(ink.bottom, px_y + 1);
            }
        }
        pen += g->advance.x;
    }
    return ink.left == INT32_MAX ? Rect{} : ink;
}

void draw_plus(Image& image, int cx, int cy, int radius, Rgb colour)
{
    const int arm = radius * 5 / 10;
    for (int y = cy - radius - 2; y <= cy + radius + 2; ++y) {
        for (int x = cx - radius - 2; x <= cx + radius + 2; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            const bool ring = std::abs(d - radius) < 0.9;
            const bool cross = (y == cy && std::abs(x - cx) <= arm) || (x == cx && std::abs(y - cy) <= arm);
            if ((ring || cross) && x >= 0 && y >= 0 && x < image.width && y < image.height) {
                image.set(x, y, colour);
            }
        }
    }
}

void draw_rect_outline(Image& image, const Rect& r, Rgb colour)
{
    image.fill({r.left, r.top, r.right, r.top + 1}, colour);
    image.fill({r.left, r.bottom - 1, r.right, r.bottom}, colour);
    image.fill({r.left, r.top, r.left + 1, r.bottom}, colour);
    image.fill({r.right - 1, r.top, r.right, r.bottom}, colour);
}

namespace {

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb PANEL{247, 247, 247};
constexpr Rgb TEXT{25, 25, 25};
constexpr Rgb GREY_TEXT{128, 128, 128};
constexpr Rgb BORDER{224, 224, 224};
constexpr Rgb GREEN{7, 193, 96};
constexpr Rgb SEARCH_FILL{226, 226, 226};

struct Canvas {
    TextPainter& painter;
    double scale;
    Image image;

    int s(double v) const { return static_cast<int>(std::lround(v * scale)); }
    void text(double x, double y, std::string_view t, double px, Rgb c)
    {
        painter.draw(image, s(x), s(y), t, s(px), c);
    }
    void fill(double l, double t, double r, double b, Rgb c) { image.fill({s(l), s(t), s(r), s(b)}, c); }
    void outline(double l, double t, double r, double b, Rgb c)
    {
        draw_rect_outline(image, {s(l), s(t), s(r), s(b)}, c);
    }
    // A filled button with centred text.
    void button(double l, double t, double w, double h, std::string_view label, Rgb fill_colour, Rgb text_colour)
    {
        fill(l, t, l + w, t + h, fill_colour);
        const int tw = painter.width(label, s(14));
        painter.draw(image, s(l + w / 2) - tw / 2, s(t + h / 2 - 10), label, s(14), text_colour);
    }
};

SampleWindow main_window(TextPainter& p, double scale)
{
    Canvas c{p, scale, Image(static_cast<int>(900 * scale), static_cast<int>(640 * scale), WHITE)};
    c.fill(0, 0, 64, 640, Rgb{46, 46, 46});
    c.fill(64, 0, 314, 640, PANEL);
    c.fill(76, 22, 264, 50, SEARCH_FILL);
    c.text(104, 26, "搜索", 14, GREY_TEXT);
    draw_plus(c.image, c.s(288), c.s(36), c.s(11), Rgb{110, 110, 110});
    const char* const names[] = {"文件传输助手", "张伟", "李娜", "销售二组", "王芳"};
    const char* const lines[] = {"[文件] 客户名单.xlsx", "好的，明天见", "收到", "今天的报表已经发了", "[图片]"};
    const char* const times[] = {"10:32", "09:15", "昨天", "星期一", "2024/05/06"};
    for (int i = 0; i < 5; ++i) {
        const double top = 70 + i * 64;
        c.fill(76, top + 8, 116, top + 48, Rgb{static_cast<std::uint8_t>(120 + i * 20), 160, 200});
        c.text(126, top + 8, names[i], 14, TEXT);
        c.text(126, top + 30, lines[i], 12, GREY_TEXT);
        c.text(250, top + 8, times[i], 11, GREY_TEXT);
    }
    c.text(340, 22, "文件传输助手", 17, TEXT);
    c.fill(314, 64, 900, 65, BORDER);
    c.fill(560, 120, 860, 160, Rgb{149, 236, 105});
    c.text(575, 129, "今日已添加 12 人", 14, TEXT);
    return {"main", std::move(c.image), {"搜索", "文件传输助手"}, {}, true};
}

SampleWindow add_friend(TextPainter& p, double scale, bool found)
{
    Canvas c{p, scale, Image(static_cast<int>(420 * scale), static_cast<int>(560 * scale), WHITE)};
    c.text(20, 14, "添加朋友", 14, TEXT);
    c.fill(20, 52, 320, 84, SEARCH_FILL);
    c.text(32, 58, "13812345678", 14, TEXT);
    c.button(330, 52, 70, 32, "搜索", GREEN, WHITE);
    std::vector<std::string> anchors{"添加朋友"};
    if (found) {
        c.fill(20, 110, 80, 170, Rgb{180, 200, 220});
        c.text(96, 112, "张伟", 17, TEXT);
        c.text(96, 142, "地区：广东 深圳", 12, GREY_TEXT);
        c.button(110, 220, 200, 36, "添加到通讯录", GREEN, WHITE);
        anchors.emplace_back("添加到通讯录");
    } else {
        c.text(60, 130, "无法找到该用户，请检查你填写的账号是否正确。", 12, GREY_TEXT);
        anchors.emplace_back("无法找到该用户");
    }
    return {found ? "add_found" : "add_missing", std::move(c.image), anchors, {"13812345678"}, false};
}

SampleWindow application_form(TextPainter& p, double scale)
{
    Canvas c{p, scale, Image(static_cast<int>(460 * scale), static_cast<int>(620 * scale), WHITE)};
    c.text(20, 14, "申请添加朋友", 14, TEXT);
    c.text(40, 60, "发送添加朋友申请", 12, GREY_TEXT);
    c.outline(40, 84, 420, 124, BORDER);
    c.text(52, 94, "我是张伟，销售部", 14, TEXT);
    c.text(40, 150, "备注", 12, GREY_TEXT);
    c.outline(40, 174, 420, 210, BORDER);
    c.text(52, 182, "张伟-13812345678", 14, TEXT);
    c.text(40, 236, "标签", 12, GREY_TEXT);
    c.outline(40, 260, 420, 296, BORDER);
    c.text(52, 268, "添加标签", 14, GREY_TEXT);
    c.text(40, 322, "朋友权限", 12, GREY_TEXT);
    c.text(52, 350, "聊天、朋友圈、微信运动等", 14, TEXT);
    c.button(120, 540, 100, 36, "确定", GREEN, WHITE);
    c.button(240, 540, 100, 36, "取消", Rgb{234, 234, 234}, TEXT);
    return {"application",
            std::move(c.image),
            {"发送添加朋友申请", "备注", "标签", "朋友权限", "确定", "取消"},
            {"13812345678"},
            false};
}

}  // namespace

std::vector<SampleWindow> sample_windows(double scale)
{
    TextPainter p;
    std::vector<SampleWindow> all;
    all.push_back(main_window(p, scale));
    all.push_back(add_friend(p, scale, true));
    all.push_back(add_friend(p, scale, false));
    all.push_back(application_form(p, scale));
    all.push_back({"blank", Image(static_cast<int>(500 * scale), static_cast<int>(400 * scale), WHITE), {}, {}, false});
    return all;
}

}  // namespace nivora::test
