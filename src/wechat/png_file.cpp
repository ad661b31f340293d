#include "wechat/png_file.h"

#include "utils/paths.h"

#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace nivora::wechat {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// Larger than any desktop of several monitors.
constexpr png_uint_32 MAX_PNG_SIDE = 32768;
constexpr std::uint64_t MAX_PNG_PIXELS = 64ull * 1024 * 1024;

// Encodes in memory, so that nothing with a destructor lives across libpng's longjmp.
bool encode(const platform::Image& image, std::vector<unsigned char>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &append_bytes, &no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void save_png(const std::filesystem::path& file, const platform::Image& image)
{
    const std::string where = utils::path_text(file);
    if (image.empty() || image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        throw std::runtime_error("截图是空的：" + where);
    }
    std::vector<unsigned char> bytes;
    if (!encode(image, bytes)) {
        throw std::runtime_error("截图编码失败：" + where);
    }
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("截图写不进去：" + where);
    }
}

platform::Image load_png(const std::filesystem::path& file)
{
    const std::string where = utils::path_text(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("打不开图片：" + where);
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // libpng's simplified reader reports errors by return value, not longjmp.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        png_image_free(&png);
        throw std::runtime_error("不是能读的 PNG 图片：" + where);
    }
    // A forged header must not make us allocate gigabytes.
    if (png.width == 0 || png.height == 0 || png.width > MAX_PNG_SIDE || png.height > MAX_PNG_SIDE ||
        std::uint64_t{png.width} * png.height > MAX_PNG_PIXELS) {
        png_image_free(&png);
        throw std::runtime_error("图片尺寸不对：" + where);
    }
    png.format = PNG_FORMAT_RGB;
    platform::Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    const png_color white{255, 255, 255};
    if (png_image_finish_read(&png, &white, image.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        throw std::runtime_error("PNG 图片已损坏：" + where);
    }
    return image;
}

}  // namespace nivora::wechat
