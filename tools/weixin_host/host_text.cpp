#include "host_text.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace nivora::host_text {

namespace fs = std::filesystem;

std::string encode_image(const platform::Image& image)
{
    std::string out = std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
    out.append(image.rgb.begin(), image.rgb.end());
    return out;
}

std::optional<platform::Image> decode_image(const std::string& bytes)
{
    const auto eol = bytes.find('\n');
    if (eol == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream head(bytes.substr(0, eol));
    platform::Image image;
    if (!(head >> image.width >> image.height) || image.width < 0 || image.height < 0) {
        return std::nullopt;
    }
    const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
    if (bytes.size() - eol - 1 != size) {
        return std::nullopt;
    }
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(eol) + 1, bytes.end());
    return image;
}

std::string encode_items(const std::vector<wechat::OcrItem>& items)
{
    std::ostringstream out;
    for (const auto& item : items) {
        for (const auto& p : item.box) {
            out << p.x << ' ' << p.y << ' ';
        }
        out << item.score << '\t' << item.text << '\n';
    }
    return out.str();
}

std::vector<wechat::OcrItem> decode_items(const std::string& text)
{
    std::vector<wechat::OcrItem> items;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::istringstream numbers(line.substr(0, tab));
        std::array<wechat::PointF, 4> box{};
        double score = 0;
        for (auto& p : box) {
            numbers >> p.x >> p.y;
        }
        numbers >> score;
        items.push_back(wechat::make_item(box, line.substr(tab + 1), score));
    }
    return items;
}

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes)
{
    const fs::path part = p.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::rename(part, p);
}

}  // namespace nivora::host_text
