#include "utils/json_util.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace nivora::utils {
namespace {

TEST(JsonUtil, Truthiness)
{
    for (const char* falsy : {"false", "null", "0", "0.0", "\"\"", "[]", "{}"}) {
        EXPECT_FALSE(truthy(Json::parse(falsy))) << falsy;
    }
    for (const char* t : {"true", "1", "-0.5", "\"false\"", "\"0\"", "[0]", "{\"a\":0}"}) {
        EXPECT_TRUE(truthy(Json::parse(t))) << t;
    }
}

TEST(JsonUtil, WholeNumbers)
{
    struct Case {
        const char* json;
        std::optional<long long> want;
    } cases[] = {
        {"12", 12},
        {"12.9", 12},
        {"-0.5", 0},
        {"-7.9", -7},
        {"true", 1},
        {"false", 0},
        {"\" 42 \"", 42},
        {"\"-3\"", -3},
        {"\"+8\"", 8},
        {"\"\\u3000 9\\t\"", 9},
        {"\"12.5\"", std::nullopt},
        {"\"abc\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"-\"", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {"{}", std::nullopt},
        {"\"99999999999999999999999\"", std::numeric_limits<long long>::max()},
        {"1e300", std::numeric_limits<long long>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whole_number(Json::parse(c.json)), c.want) << c.json;
    }
}

TEST(JsonUtil, ParsesWithOrWithoutByteOrderMark)
{
    EXPECT_EQ(parse_json_text("\xEF\xBB\xBF{\"a\": 1}")->at("a"), 1);
    EXPECT_FALSE(parse_json_text("{\"a\": "));
    EXPECT_FALSE(parse_json_text("\"\xff\""));
}

TEST(JsonUtil, DumpsTwoSpacesUnescapedWithoutTrailingLineFeed)
{
    Json o = Json::object();
    o["tag"] = "客户";
    o["n"] = 1;
    o["r"] = 12.0;
    o["e"] = Json::object();
    EXPECT_EQ(dump_json(o), "{\n  \"tag\": \"客户\",\n  \"n\": 1,\n  \"r\": 12.0,\n  \"e\": {}\n}");
}

}  // namespace
}  // namespace nivora::utils
