// labels: artwork readers
// The menu preferences record read in its two forms.
#include <gtest/gtest.h>

#include "assets/preferences/menu_preferences.hpp"

namespace {

using kelva_assets::preferences::MenuPreferences;

std::string outcome(std::string_view text) {
    auto r = kelva_base::json::read_document<MenuPreferences>(text);
    return r ? std::string("ok") : r.error().text();
}

const std::string kCodes = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]";
const std::string kValues = R"({"504":1,"505":0,"601":20,"602":0,"603":1})";

TEST(MenuPreferencesReader, Forms) {
    const auto plain = kelva_base::json::read_document<MenuPreferences>(R"({"values":)" + kValues + R"(,"bindings":)" + kCodes + "}");
    ASSERT_TRUE(plain) << plain.error().text();
    EXPECT_EQ(plain->values.size(), 5u);
    EXPECT_EQ(plain->bindings[14], 15);
    const std::vector<std::pair<std::string, std::string>> same = {
        {R"({"bindings":)" + kCodes + R"(,"extra":[{}],"values":)" + kValues + "}", "reordered, extra member"},
        {"[" + kValues + "," + kCodes + "]", "array form"},
        {R"({"values":{"504":0,"505":0,"601":20,"602":0,"603":1,"504":1},"bindings":)" + kCodes + "}", "repeated key, last wins"},
    };
    for (const auto& [text, what] : same) {
        auto r = kelva_base::json::read_document<MenuPreferences>(text);
        ASSERT_TRUE(r) << what << ": " << r.error().text();
        EXPECT_EQ(*r, *plain) << what;
    }
    const std::string fourteen = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14]";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {R"({"values":{},"bindings":)" + fourteen + "}", "invalid length 14, expected an array of length 15 at line 1 column 57"},
        {R"({"values":{},"bindings":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]})", "trailing characters at line 1 column 62"},
        {R"({"values":{},"bindings":[256,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})", "invalid value: integer `256`, expected u8 at line 1 column 28"},
        {R"({"values":{"0504":1},"bindings":[]})", "invalid number at line 1 column 14"},
        {R"({"values":{" 504":1},"bindings":[]})", "invalid value: expected key to be a number in quotes at line 1 column 12"},
        {"[" + kValues + "]", "invalid length 1, expected struct MenuPreferences with 2 elements at line 1 column 43"},
        {R"({"bindings":)" + kCodes + "}", "missing field `values` at line 1 column " + std::to_string(12 + kCodes.size())},
        {R"({"bindings":[],"values":{}})", "invalid length 0, expected an array of length 15 at line 1 column 13"},
        {R"("menu")", "invalid type: string \"menu\", expected struct MenuPreferences at line 1 column 6"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [text, expected] : refused) EXPECT_EQ(outcome(text), expected) << text;
    // A code of 140 reads; only the preferences check refuses it.
    EXPECT_EQ(outcome(R"({"values":{},"bindings":[140,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"), "ok");
}

}  // namespace
