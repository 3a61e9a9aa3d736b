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
