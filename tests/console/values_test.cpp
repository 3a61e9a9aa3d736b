// labels: console
#include "console/values.hpp"

#include <gtest/gtest.h>

using namespace kelva_console::values;

TEST(ConsoleValues, Numbers) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"42", 42},
        {"-42", -42},
        {"0x1F", 31},
        {"0x1f", 31},
        {"0x", 0},
        {"0xg1", 0},
        {"0X1F", 0},
        {"%", 0},
        {"%123", 0},
        {"-", 0},
        {"-a", 0},
        {"12ab", 12},
        {"4294967297", 1},
        {"0x123456789", 0x23456789},
        {"0xffffffff", -1},
        {"\"abcd", 0x64636261},
        {"\"abcdef", 0x64636261},
        {"007", 7},
    };
    for (const auto& [text, value] : cases) {
        std::vector<std::string> warnings;
        auto result = parse_console_value(text, warnings, nullptr);
        ASSERT_TRUE(result.ok()) << text;
        EXPECT_EQ(result.value(), value) << text;
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(ConsoleValues, Refusals) {
    const SymbolLookup lookup = [](const std::string&) -> kelva_base::Result<std::optional<std::uint32_t>> {
        return std::optional<std::uint32_t>(5);
    };
    const std::pair<const char*, const char*> cases[] = {
        {"", "missing console value"},
        {"\"abc", "quoted console value requires four following bytes"},
        {"\xc3\xa9", "console value requires ASCII bytes"},
        {"12\xc3\xa9", "console value requires ASCII bytes"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<std::string> warnings;
        auto result = parse_console_value(text, warnings, &lookup);
        ASSERT_FALSE(result.ok()) << text;
        EXPECT_EQ(result.error().message(), message);
    }
}

TEST(ConsoleValues, Symbols) {
    std::vector<std::string> asked;
    const SymbolLookup lookup = [&](const std::string& name) -> kelva_base::Result<std::optional<std::uint32_t>> {
        asked.push_back(name);
        if (name == "player") return std::optional<std::uint32_t>(0x80000001u);
        if (name == "broken") return kelva_base::Error("no scene");
        return std::optional<std::uint32_t>();
    };
    std::vector<std::string> warnings;
    EXPECT_EQ(parse_console_value("player", warnings, &lookup).value(), std::int32_t(0x80000001u));
    EXPECT_EQ(parse_console_value("ghost", warnings, &lookup).value(), 1);
    EXPECT_EQ(warnings, std::vector<std::string>{"unknown console symbol ghost; using 1"});
    EXPECT_EQ(parse_console_value("broken", warnings, &lookup).error().message(), "no scene");
    EXPECT_EQ(asked, (std::vector<std::string>{"player", "ghost", "broken"}));

    EXPECT_EQ(parse_console_value("player", warnings, nullptr).error().message(),
              "console symbol lookup is unavailable");
    EXPECT_EQ(parse_console_value("17", warnings, nullptr).value(), 17);
}

TEST(ConsoleValues, LeadingDigits) {
    EXPECT_EQ(parse_leading_digits("ff", 16), 255u);
    EXPECT_EQ(parse_leading_digits("FF", 16), 255u);
    EXPECT_EQ(parse_leading_digits("19", 8), 1u);
    EXPECT_EQ(parse_leading_digits("", 10), 0u);
    EXPECT_EQ(parse_leading_digits("zz", 36), 35u * 36 + 35);
    EXPECT_EQ(parse_leading_digits("102", 2), 2u);
    EXPECT_EQ(parse_leading_digits("12 3", 10), 12u);
}
