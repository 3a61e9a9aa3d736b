// labels: ini
#include "formats/import/menu_ini/system_ini_strict.hpp"

#include <gtest/gtest.h>

using namespace olvex::import::menu_ini;

namespace {

struct Expect {
    std::int32_t max_active_objects;
    int jump_time;
    int jump_height;
    bool disable_family;
};

}  // namespace

TEST(SystemIniStrict, ValuesLimitsAndDefaults) {
    struct Case {
        std::string text;
        Expect expect;
    };
    const std::string base = "[system]\nmax_active_objects = 40\n";
    const Case cases[] = {
        {"[system]\nmax_active_objects = 5\n", {10, 6, 80, false}},
        {"[system]\nmax_active_objects = 11\n", {11, 6, 80, false}},
        {"[system]\nmax_active_objects = -3\n", {10, 6, 80, false}},
        {"[system]\nmax_active_objects = 2147483647\n", {2147483647, 6, 80, false}},
        {"[SYSTEM]\nmax_active_objects=+40\n", {40, 6, 80, false}},
        {base + "jump_time = 0\n", {40, 6, 80, false}},
        {base + "jump_time =\n", {40, 6, 80, false}},
        {base + "jump_time = off\n", {40, 6, 80, false}},
        {base + "jump_time = -4\n", {40, 6, 80, false}},
        {base + "jump_time = yes\n", {40, 1, 80, false}},
        {base + "jump_time = 300\n", {40, 44, 80, false}},
        {base + "jump_height = 256\n", {40, 6, 0, false}},
        {base + "[debug]\ndisable_family = TRUE\n", {40, 6, 80, true}},
        {base + "[debug]\ndisable_family = 2\n", {40, 6, 80, false}},
        {base + "[debug]\ndisable_family = 1 ; on\n", {40, 6, 80, true}},
        // Keys in the wrong section, or before any header, are ignored.
        {"jump_time=3\ndisable_family=1\n" + base + "disable_family=1\n[debug]\njump_time=9\n", {40, 6, 80, false}},
        // Garbage lines and odd headers do not fail the scan; [] is an empty section name.
        {"garbage\n[unclosed\n" + base + "[]\njump_time=9\n", {40, 6, 80, false}},
        // A '#' line is no comment, it just never matches a key.
        {base + "#jump_time=9\n", {40, 6, 80, false}},
    };
    for (const auto& c : cases) {
        const auto r = scan_strict_system_settings(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message();
        EXPECT_EQ(r->max_active_objects, c.expect.max_active_objects) << c.text;
        EXPECT_EQ(r->jump_time, c.expect.jump_time) << c.text;
        EXPECT_EQ(r->jump_height, c.expect.jump_height) << c.text;
        EXPECT_EQ(r->disable_family, c.expect.disable_family) << c.text;
    }
}

TEST(SystemIniStrict, Failures) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string missing = "SYSTEM.INI [system] max_active_objects: missing required value";
    const Case cases[] = {
        {"", missing},
        {"[system]\nvolume=1\n", missing},
        {"[system]\nMAX_ACTIVE_OBJECTS=40\n", missing},
        {"[system]\nMax_Active_Objects=40\n", missing},
        {"max_active_objects=40\n", missing},
        // A byte-order mark keeps the first line from being a header.
        {"\xEF\xBB\xBF[system]\nmax_active_objects=40\n", missing},
        {"[system]\nmax_active_objects=\n", "SYSTEM.INI [system] max_active_objects: expected signed integer"},
        {"[system]\nmax_active_objects=forty\n", "SYSTEM.INI [system] max_active_objects: expected signed integer"},
        {"[system]\nmax_active_objects=40\n[other]\n[system]\nmax_active_objects=x\n",
         "SYSTEM.INI [system] max_active_objects: duplicate key unsupported"},
        {"[System]\nmax_active_objects=40\njump_time=5\nJUMP_TIME=6\n",
         "SYSTEM.INI [System] JUMP_TIME: duplicate key unsupported"},
        {"[system]\nmax_active_objects=40\n[debug]\ndisable_family = maybe\n",
         "SYSTEM.INI [debug] disable_family: expected signed integer or switch"},
        {"[system]\nmax_active_objects=40\n[ Debug ]\ndisable_family = 1.0\n",
         "SYSTEM.INI [Debug] disable_family: expected signed integer or switch"},
        // A duplicate is found before its value is looked at.
        {"[system]\njump_height=x\n", "SYSTEM.INI [system] jump_height: expected signed integer or switch"},
        {"[system]\njump_height=1\njump_height=x\n", "SYSTEM.INI [system] jump_height: duplicate key unsupported"},
    };
    for (const auto& c : cases) {
        const auto r = scan_strict_system_settings(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().message(), c.message) << c.text;
    }
}
