// labels: artwork readers
// Reading the console paper document: world palettes keyed by number, both forms.
#include <gtest/gtest.h>

#include "assets/console/console_artwork.hpp"
#include "fixtures/json_array_form.hpp"

namespace {

namespace console = kelva_assets::console;

const std::string kGui = "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]";
const std::string kFont = R"({"start":32,"line_height":8,"glyphs":[],"palette":[]})";

std::string document(const std::string& palettes, const std::string& width = "2", const std::string& paper = "[1,2,3,4]") {
    return R"({"width":)" + width + R"(,"height":1,"paper":)" + paper + R"(,"font":)" + kFont + R"(,"palettes":)" + palettes + "}";
}
std::string palette(const std::string& gui = kGui) { return R"({"colors":[[1,2,3]],"gui":)" + gui + "}"; }

std::string outcome(const std::string& text) {
    auto r = console::read_console_artwork(text);
    return r ? std::string("ok") : r.error().message();
}

TEST(ConsoleArtworkReader, Cases) {
    auto seven = console::read_console_artwork(document(R"({"7":)" + palette() + "}"));
    ASSERT_TRUE(seven) << seven.error().text();
    ASSERT_EQ(seven->palettes.size(), 1u);
    EXPECT_EQ(seven->palettes.begin()->first, 7u);
    auto twice = console::read_console_artwork(
        document(R"({"3":)" + palette() + R"(,"3":)" + palette("[9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9]") + "}"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->palettes.at(3).gui[0], 9);
    auto empty = console::read_console_artwork(document("{}"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->palettes.empty());

    const std::vector<std::pair<std::string, std::string>> cases = {
        {document(R"({"-1":)" + palette() + "}"), "invalid value: integer `-1`, expected u32"},
        {document(R"({"4294967296":)" + palette() + "}"), "invalid value: integer `4294967296`, expected u32"},
        {document(R"({"x":)" + palette() + "}"), "invalid value: expected key to be a number in quotes"},
        {document(R"({"7a":)" + palette() + "}"), "expected `\"`"},
        {document(R"({"1":)" + palette("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]") + "}"),
         "invalid length 15, expected an array of length 16"},
        {document(R"({"1":)" + palette("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]") + "}"), "trailing characters"},
        {document(R"({"1":)" + palette("[256,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]") + "}"),
         "invalid value: integer `256`, expected u8"},
        {document("{}", "65536"), "invalid value: integer `65536`, expected u16"},
        {document("{}", "65535"), "ok"},
        {document("{}", "2", "[1,2,3,4,5,6,7]"), "ok"},  // the validation weighs the paper
        {R"({"version":3,)" + document("{}").substr(1), "ok"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(text), expected) << text;

    const auto positional = console::read_console_artwork(kelva_fixtures::array_form(*seven));
    ASSERT_TRUE(positional) << positional.error().text();
    EXPECT_EQ(*positional, *seven);
}

}  // namespace
