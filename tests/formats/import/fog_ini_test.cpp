// labels: ini
#include "formats/import/fog_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/settings_ini_writer.hpp"

using namespace olvex::import::fog_ini;

namespace {

// Entries [from, to) set to `value` in an otherwise zero table.
FogTable table_with(std::initializer_list<std::tuple<int, int, int>> runs) {
    FogTable t{};
    for (const auto& [from, to, value] : runs)
        for (int i = from; i < to; ++i) t[i] = static_cast<std::uint8_t>(value);
    return t;
}

}  // namespace

TEST(FogIni, Tables) {
    struct Case {
        std::string text;
        FogTable table;
    };
    const Case cases[] = {
        {"0,10,63", table_with({{0, 63, 10}})},
        {"5,200,63", table_with({{5, 63, 200}})},
        {"0,0 ; start\r\n32,128\n63\n", table_with({{32, 63, 128}})},
        {"+7,007,63", table_with({{7, 63, 7}})},
        {"0,1,10,2,62,255,63", table_with({{0, 10, 1}, {10, 62, 2}, {62, 63, 255}})},
        {kelva_fixtures::fog_ini_text({{0, 20}, {40, 90}}), table_with({{0, 40, 20}, {40, 63, 90}})},
    };
    for (const auto& c : cases) {
        const auto r = parse_fog_ini(c.text);
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(*r, c.table) << c.text;
    }
}

TEST(FogIni, Failures) {
    for (const char* text : {"0,10,0,20,63", "0,256,63", "63,5,63", "0,10", "", "63", "0,10,5,63", "-7,1,63",
                             "0,10,62", "0,x,63", "18446744073709551616,1,63", "0,10,063", "1,2,3,4,5"}) {
        const auto r = parse_fog_ini(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().message(), "FOG.INI: expected increasing index/density pairs ending with 63") << text;
    }
}
