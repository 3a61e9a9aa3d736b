// labels: ini
#include "formats/import/ini_text.hpp"

#include <gtest/gtest.h>

using namespace olvex::import::ini_text;

TEST(IniText, TrimsUnicodeWhiteSpaceOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t\r\n\v\fa b\t", "a b"},
        {"\xC2\x85\xC2\xA0x\xE1\x9A\x80", "x"},                           // U+0085, U+00A0, U+1680
        {"\xE2\x80\x80\xE2\x80\x8A" "x" "\xE2\x80\xA8\xE2\x80\xA9", "x"},  // U+2000, U+200A, U+2028, U+2029
        {"\xE2\x80\xAF\xE2\x81\x9Fx\xE3\x80\x80", "x"},                   // U+202F, U+205F, U+3000
        {"\xE2\x80\x8Bx\xEF\xBB\xBF", "\xE2\x80\x8Bx\xEF\xBB\xBF"},      // U+200B and U+FEFF are not white space
        {"\xFF x \xA0", "\xFF x \xA0"},                                   // stray bytes are not white space
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trim(in), out) << in;
    EXPECT_EQ(split_whitespace(" a\xE3\x80\x80 b\t\tc "), (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(IniText, LinesAndCase) {
    EXPECT_EQ(split_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    EXPECT_EQ(split_lines("a\n"), (std::vector<std::string_view>{"a"}));
    EXPECT_EQ(split_lines("a\r\r\n"), (std::vector<std::string_view>{"a\r"}));
    EXPECT_TRUE(split_lines("").empty());
    EXPECT_EQ(line_content("  key = value ; note ; more"), "key = value");
    EXPECT_EQ(line_content("; all comment"), "");
    EXPECT_EQ(line_content(" [section]\t"), "[section]");
    EXPECT_EQ(ascii_lower("ABC\xC3\x84z"), "abc\xC3\x84z");
    EXPECT_EQ(ascii_upper("abc\xC3\xA4Z@[`{"), "ABC\xC3\xA4Z@[`{");
    EXPECT_TRUE(equals_ascii_nocase("World", "wORLD"));
    EXPECT_FALSE(equals_ascii_nocase("\xC3\x84", "\xC3\xA4"));
}

TEST(IniText, DecimalNumbersAndTheirFaults) {
    EXPECT_EQ(parse_u32("+4294967295"), 4294967295u);
    EXPECT_FALSE(parse_u32("-0"));
    EXPECT_EQ(parse_u8("255"), 255);
    EXPECT_FALSE(parse_u8("256"));
    EXPECT_EQ(parse_u16("00065535"), 65535);
    EXPECT_EQ(parse_u64("18446744073709551615"), UINT64_MAX);
    EXPECT_FALSE(parse_u64("18446744073709551616"));
    const std::pair<const char*, const char*> faults[] = {
        {"", "cannot parse integer from empty string"},
        {"+", "invalid digit found in string"},
        {"-", "invalid digit found in string"},
        {"1x", "invalid digit found in string"},
        {"2147483648", "number too large to fit in target type"},
        {"-2147483649", "number too small to fit in target type"},
        {"99999999999x", "number too large to fit in target type"},
        {"-5", ""},
    };
    for (const auto& [text, fault] : faults) EXPECT_EQ(decimal_error(text, INT32_MIN, INT32_MAX), fault) << text;
    EXPECT_EQ(decimal_error("-5", 0, UINT32_MAX), "invalid digit found in string");
}

TEST(IniText, QuotedValuesAndLossyText) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
        {"\x01\x1F\x7F", "\"\\u{1}\\u{1f}\\u{7f}\""},
        {"\xC2\x85\xC3\xA9", "\"\\u{85}\xC3\xA9\""},
        {"\xFF", "\"\xEF\xBF\xBD\""},
        {"", "\"\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(olvex::import::ini_text::quoted(in), out) << in;
    EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");  // a cut sequence is one replacement
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogates are invalid
    EXPECT_EQ(utf8_lossy("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}
