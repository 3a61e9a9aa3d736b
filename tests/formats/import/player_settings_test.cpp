// labels: ini
#include "formats/import/player_settings.hpp"

#include <gtest/gtest.h>

#include "fixtures/system_ini_writer.hpp"

using namespace olvex::import::player_settings;

TEST(PlayerSettings, ReadsTheSixSettings) {
    const std::string text = kelva_fixtures::system_ini_sample().text();
    const auto r = read_player_settings(text);
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r.value(), (PlayerSettings{300, 40, 12, 16, 64, 8}));

    const auto odd = read_player_settings(
        "[System]\nStanding_Height = -1 ; below\npost_collide_height=+5\nslide_range=0\n[SYSTEM]\n"
        "turn_speed=999\n[kelva]\nturn_speed=1\nturn_max_speed=2\npoly_push_units=3\n");
    ASSERT_TRUE(odd.ok()) << odd.error().display();
    EXPECT_EQ(odd.value(), (PlayerSettings{-1, 5, 0, 1, 2, 3}));
}

TEST(PlayerSettings, Failures) {
    kelva_fixtures::SectionedIni base = kelva_fixtures::system_ini_sample();
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {kelva_fixtures::SectionedIni(base).set("system", "standing_height", "1 2").text(),
         "SYSTEM.INI standing_height: expected signed integer"},
        {kelva_fixtures::SectionedIni(base).set("system", "post_collide_height", "-1").text(),
         "SYSTEM.INI post_collide_height: negative value unsupported"},
        {kelva_fixtures::SectionedIni(base).set("system", "slide_range", "2147483648").text(),
         "SYSTEM.INI slide_range: expected signed integer"},
        {kelva_fixtures::SectionedIni(base).remove("kelva", "turn_max_speed").text(),
         "SYSTEM.INI turn_max_speed: missing required player setting"},
        {kelva_fixtures::SectionedIni(base).set("system", "standing_height", "").text(),
         "SYSTEM.INI standing_height: expected signed integer"},
        {base.text() + "[kelva]\nturn_speed=3\n", "SYSTEM.INI [kelva] turn_speed: duplicate key unsupported"},
        // Lines before any header are ignored: the key stays missing.
        {"standing_height=1\n", "SYSTEM.INI standing_height: missing required player setting"},
    };
    for (const auto& c : cases) {
        const auto r = read_player_settings(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().display(), "Parse error: " + c.message) << c.text;
    }
}

TEST(IniValueItems, CommaSeparatedItemsOfEveryLine) {
    const std::string text = "1, 2,,3 ; four,five\r\n , 4\n;all comment\n\n5";
    const auto items = ini_value_items(text);
    EXPECT_EQ(items, (std::vector<std::string_view>{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(ini_value_items("").empty());
    EXPECT_TRUE(ini_value_items(" , ,\n;x,y").empty());
}
