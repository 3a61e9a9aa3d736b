// labels: ini
#include "assets/disc/ini_value.hpp"

#include <gtest/gtest.h>

using kelva_assets::disc::ini_value;

TEST(IniValue, Lookups) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        std::optional<std::string_view> value;
    };
    const Case cases[] = {
        {"[World]\r\nworld_redbook[3] = 4\r\n", "world", "WORLD_REDBOOK[3]", "4"},
        {"[ world ]\nk=1\n", "world", "k", "1"},
        {"[world\nk=1\n", "world", "k", std::nullopt},
        {"[world\nk=1\n", "", "k", "1"},  // not a header: still the empty section
        {"[s]\nk=first\nk=second\n[s]\nk=third\n", "s", "k", "first"},
        {"[s]\nk=1\n", "t", "k", std::nullopt},
        {"[t]\nk=1\n[s]\nx=2\n", "s", "k", std::nullopt},
        {"[s]\nkey=a=b\n", "s", "key", "a=b"},
        {"[s]\nkey =\n", "s", "key", ""},
        {"[s]\n;x=1\n", "s", ";x", "1"},
        {"[s]\nk=4 ; comment\n", "s", "k", "4 ; comment"},
        {"top=1\n[s]\n", "", "top", "1"},
        {"top=1\n[s]\n", "s", "top", std::nullopt},
        {"", "s", "k", std::nullopt},
        {"[s]\nno equals here\n", "s", "no equals here", std::nullopt},
        {"[s]\n\tk\t=\tv\t", "S", "K", "v"},
        // Case folding is ASCII only and needs equal length.
        {"[\xC3\x84]\nk=1\n", "\xC3\xA4", "k", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ini_value(c.text, c.section, c.key), c.value) << c.text;
    // The value is a view into the text.
    const std::string text = "[s]\nk = value\n";
    const auto v = ini_value(text, "s", "k");
    ASSERT_TRUE(v);
    EXPECT_GE(v->data(), text.data());
    EXPECT_LE(v->data() + v->size(), text.data() + text.size());
}
