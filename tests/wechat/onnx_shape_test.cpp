#include "wechat/onnx_shape.h"

#include "wechat/ocr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace nivora::wechat {
namespace {

// A protobuf writer just big enough to build small ONNX-shaped messages.
std::string varint(std::uint64_t v)
{
    std::string out;
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
    return out;
}

std::string num(std::uint32_t field, std::uint64_t v) { return varint(field << 3) + varint(v); }

std::string msg(std::uint32_t field, const std::string& payload)
{
    return varint((field << 3) | 2) + varint(payload.size()) + payload;
}

std::string cat(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto& p : parts) {
        out += p;
    }
    return out;
}

// ModelProto { ir_version, graph { node, name, input { name, type { tensor_type { elem_type, shape } } } }, opset }
std::string model(const std::string& shape)
{
    const std::string tensor = cat({num(1, 1), shape});
    const std::string input = cat({msg(1, "x"), msg(2, msg(1, tensor))});
    const std::string graph = cat({msg(1, "a node, copied as it is"), msg(2, "g"), msg(11, input), msg(12, "output")});
    // A fixed64 and a fixed32 field, which the rewrite must step over.
    return cat({num(1, 8), std::string("\x11") + std::string(8, '\x7f'), std::string("\x1d") + std::string(4, '\x01'),
                msg(7, graph), msg(8, "opset")});
}

std::string dims(std::initializer_list<std::string> d)
{
    std::string shape;
    for (const auto& one : d) {
        shape += msg(1, one);
    }
    return msg(2, shape);
}

TEST(OnnxShape, GivesTheFirstInputFixedDimensionsAndCopiesTheRest)
{
    const std::string dynamic = model(dims({msg(2, "batch"), num(1, 3), msg(2, "height"), msg(2, "width")}));
    const std::string fixed = model(dims({num(1, 1), num(1, 3), num(1, 704), num(1, 960)}));
    EXPECT_EQ(with_input_shape(dynamic, {1, 3, 704, 960}), fixed);
    // Already fixed: the same bytes again.
    EXPECT_EQ(with_input_shape(fixed, {1, 3, 704, 960}), fixed);
}

TEST(OnnxShape, BrokenModelsGiveAnErrorNotACrash)
{
    const std::string good = model(dims({msg(2, "batch")}));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"length beyond the end", "\x3a\xff\x01" + std::string(10, 'a')},
        {"varint that never ends", std::string(12, '\xff')},
        {"unknown wire type", "\x0f"},
        {"no graph", num(1, 8)},
        {"graph without input", msg(7, msg(2, "g"))},
        {"input without type", msg(7, msg(11, msg(1, "x")))},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(with_input_shape(c.bytes, {1, 3, 64, 64}), OcrError) << c.what;
    }
}

}  // namespace
}  // namespace nivora::wechat
