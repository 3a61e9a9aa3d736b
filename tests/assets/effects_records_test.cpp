// labels: worlddocs readers
// The effects record read alone: the ambient brightness left out when none.
#include <gtest/gtest.h>

#include "assets/environment/records.hpp"

namespace {

namespace env = kelva_assets::environment;
namespace json = kelva_base::json;

std::string outcome(std::string_view text) {
    auto r = json::read_document<env::Effects>(text);
    return r ? json::to_compact(*r) : r.error().message();
}

TEST(EffectsRecord, Cases) {
    const std::string bare = R"({"capacity":8,"disabled":false,"images":{}})";
    ASSERT_EQ(bare.size(), 43u);
    auto read = json::read_document<env::Effects>(bare);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_FALSE(read->ambient_brightness);
    EXPECT_EQ(read->capacity, 8u);
    EXPECT_EQ(json::to_compact(*read), bare);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"ambient_brightness":null,"capacity":8,"disabled":false,"images":{}})", bare},
        {R"({"capacity":8,"disabled":false,"images":{},"ambient_brightness":-3})",
         R"({"ambient_brightness":-3,"capacity":8,"disabled":false,"images":{}})"},
        {R"({"ambient_brightness":-32768,"capacity":8,"disabled":false,"images":{}})",
         R"({"ambient_brightness":-32768,"capacity":8,"disabled":false,"images":{}})"},
        {R"({"ambient_brightness":40000,"capacity":8,"disabled":false,"images":{}})",
         "invalid value: integer `40000`, expected i16"},
        {R"({"capacity":-1,"disabled":false,"images":{}})", "invalid value: integer `-1`, expected u32"},
        {R"([null,8,true,{}])", R"({"capacity":8,"disabled":true,"images":{}})"},
        {R"({"capacity":8,"disabled":false,"images":[]})", "invalid type: sequence, expected a map"},
        {R"({"capacity":8,"disabled":false,"images":{"65536":{}}})", "invalid value: integer `65536`, expected u16"},
        {R"({"capacity":8,"disabled":false,"images":{"5 ":{}}})", "expected `\"`"},
        {R"({"capacity":8,"images":{}})", "missing field `disabled`"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(text), expected) << text;
}

}  // namespace
