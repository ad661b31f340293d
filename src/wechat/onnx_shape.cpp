#include "wechat/onnx_shape.h"

#include "wechat/ocr.h"

#include <functional>

namespace nivora::wechat {

namespace {

// Field numbers of the ONNX protobuf messages on the path to the input's shape.
constexpr std::uint32_t MODEL_GRAPH = 7;
constexpr std::uint32_t GRAPH_INPUT = 11;
constexpr std::uint32_t VALUE_INFO_TYPE = 2;
constexpr std::uint32_t TYPE_TENSOR = 1;
constexpr std::uint32_t TENSOR_SHAPE = 2;
constexpr std::uint32_t SHAPE_DIM = 1;
constexpr std::uint32_t DIM_VALUE = 1;

constexpr std::uint32_t WIRE_VARINT = 0;
constexpr std::uint32_t WIRE_64BIT = 1;
constexpr std::uint32_t WIRE_BYTES = 2;
constexpr std::uint32_t WIRE_32BIT = 5;

[[noreturn]] void broken() { throw OcrError("文字识别模型文件已损坏，请重新安装"); }

std::uint64_t read_varint(std::string_view& s)
{
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (s.empty()) {
            broken();
        }
        const auto byte = static_cast<std::uint8_t>(s.front());
        s.remove_prefix(1);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    broken();
}

void put_varint(std::string& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void put_bytes_field(std::string& out, std::uint32_t field, std::string_view payload)
{
    put_varint(out, (static_cast<std::uint64_t>(field) << 3) | WIRE_BYTES);
    put_varint(out, payload.size());
    out.append(payload);
}

// Copies a message, replacing the payload of the first length-delimited field
// `field` with what `edit` makes of it. Throws when there is no such field.
std::string replace_first(std::string_view message, std::uint32_t field,
                          const std::function<std::string(std::string_view)>& edit)
{
    std::string out;
    out.reserve(message.size() + 64);
    bool done = false;
    std::string_view rest = message;
    while (!rest.empty()) {
        const std::string_view start = rest;
        const std::uint64_t key = read_varint(rest);
        const auto wire = static_cast<std::uint32_t>(key & 7);
        const std::uint64_t number = key >> 3;
        switch (wire) {
        case WIRE_VARINT: read_varint(rest); break;
        case WIRE_64BIT:
        case WIRE_32BIT: {
            const std::size_t n = wire == WIRE_64BIT ? 8 : 4;
            if (rest.size() < n) {
                broken();
            }
            rest.remove_prefix(n);
            break;
        }
        case WIRE_BYTES: {
            const std::uint64_t n = read_varint(rest);
            if (n > rest.size()) {
                broken();
            }
            if (!done && number == field) {
                put_bytes_field(out, field, edit(rest.substr(0, n)));
                rest.remove_prefix(n);
                done = true;
                continue;
            }
            rest.remove_prefix(n);
            break;
        }
        default: broken();
        }
        out.append(start.substr(0, start.size() - rest.size()));
    }
    if (!done) {
        broken();
    }
    return out;
}

}  // namespace

std::string with_input_shape(std::string_view model, const std::vector<std::int64_t>& dims)
{
    std::string shape;
    for (const std::int64_t d : dims) {
        std::string dim;
        put_varint(dim, (static_cast<std::uint64_t>(DIM_VALUE) << 3) | WIRE_VARINT);
        put_varint(dim, static_cast<std::uint64_t>(d));
        put_bytes_field(shape, SHAPE_DIM, dim);
    }
    return replace_first(model, MODEL_GRAPH, [&](std::string_view graph) {
        return replace_first(graph, GRAPH_INPUT, [&](std::string_view input) {
            return replace_first(input, VALUE_INFO_TYPE, [&](std::string_view type) {
                return replace_first(type, TYPE_TENSOR, [&](std::string_view tensor) {
                    return replace_first(tensor, TENSOR_SHAPE, [&](std::string_view) { return shape; });
                });
            });
        });
    });
}

}  // namespace nivora::wechat
