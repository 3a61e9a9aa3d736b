// labels: base
#include "base/utf8.hpp"

#include <gtest/gtest.h>

TEST(Utf8, EncodesEachLengthAndValidatesStrictly) {
    struct Case { char32_t cp; const char* bytes; };
    const Case cases[] = {
        {U'A', "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"}, {0xFFFD, "\xEF\xBF\xBD"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string out;
        kelva_base::append_utf8(out, c.cp);
        EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned>(c.cp);
        EXPECT_TRUE(kelva_base::valid_utf8(out));
    }
    const char* refused[] = {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                             "\x80", "\xE2\x82", "A\xFF"};
    for (const char* r : refused) EXPECT_FALSE(kelva_base::valid_utf8(r)) << r;
    EXPECT_TRUE(kelva_base::valid_utf8(""));
}

TEST(Utf8, ClipsEchoedValuesOnCharacterBoundaries) {
    struct Case { std::string text; std::size_t max; std::string shown; };
    const Case cases[] = {
        {"short", 8, "short"},
        {"exactly8", 8, "exactly8"},
        {"nine char", 8, "nine cha\u2026"},
        // A cut that would split "é" keeps it out whole.
        {"abcdefg\xC3\xA9z", 8, "abcdefg\u2026"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 7, "\xE2\x82\xAC\xE2\x82\xAC\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(kelva_base::clip_for_message(c.text, c.max), c.shown) << c.text;
    // The default cut keeps a 60 MB value to a line's worth.
    const std::string huge(60u << 20, 'm');
    EXPECT_EQ(kelva_base::clip_for_message(huge).size(), kelva_base::kEchoedValueBytes + 3);
}
