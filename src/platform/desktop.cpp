#include "platform/desktop.h"

#include <algorithm>
#include <cstring>

namespace nivora::platform {

int absolute_mouse_coordinate(int x, int origin, int extent)
{
    if (extent <= 0) {
        return 0;
    }
    // A quarter pixel into the pixel: truncation and rounding both land on it.
    const long long quarters = 4LL * (x - origin) + 1;
    return static_cast<int>(quarters * 65536 / (4LL * extent));
}

Rect intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Rect unite(const Rect& a, const Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Image::Image(int w, int h, Rgb fill_colour) : width(std::max(0, w)), height(std::max(0, h))
{
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    fill({0, 0, width, height}, fill_colour);
}

Rgb Image::at(int x, int y) const
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

void Image::set(int x, int y, Rgb c)
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    rgb[i] = c.r;
    rgb[i + 1] = c.g;
    rgb[i + 2] = c.b;
}

void Image::fill(const Rect& r, Rgb c)
{
    const Rect clip = intersect(r, {0, 0, width, height});
    if (clip.empty()) {
        return;
    }
    for (int y = clip.top; y < clip.bottom; ++y) {
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + clip.left) * 3];
        for (int x = clip.left; x < clip.right; ++x) {
            *p++ = c.r;
            *p++ = c.g;
            *p++ = c.b;
        }
    }
}

void Image::blit(const Image& src, int x, int y)
{
    const Rect clip = intersect({x, y, x + src.width, y + src.height}, {0, 0, width, height});
    if (clip.empty()) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(clip.width()) * 3;
    for (int row = clip.top; row < clip.bottom; ++row) {
        const std::uint8_t* from = &src.rgb[(static_cast<std::size_t>(row - y) * src.width + (clip.left - x)) * 3];
        std::uint8_t* to = &rgb[(static_cast<std::size_t>(row) * width + clip.left) * 3];
        std::memcpy(to, from, bytes);
    }
}

WindowInfo describe(Desktop& d, WindowId w)
{
    WindowInfo info;
    info.id = w;
    info.title = d.window_title(w);
    info.visible = d.is_visible(w);
    info.minimized = d.is_minimized(w);
    info.rect = d.window_rect(w);
    info.restored_rect = d.restored_rect(w);
    info.owner = d.window_owner(w);
    info.caption = d.has_caption(w);
    info.process_image = d.process_image(w);
    return info;
}

}  // namespace nivora::platform
