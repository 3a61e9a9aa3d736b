// labels: artwork assets
#include "assets/hud_export/inventory.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures/rob_writer.hpp"

using namespace kelva_assets::hud_export;
using namespace kelva_fixtures;

namespace {

kelva_base::Result<IniText> read(std::string_view text) {
    return read_ini_text(kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                         "ITEM.INI");
}

// One model named `name`; coordinates are in 1/256 units.
olvex::import::rob::RobArchive archive_with(const std::string& name, std::vector<std::array<std::int32_t, 3>> vertices) {
    SimpleModel layout;
    layout.vertices = std::move(vertices);
    layout.faces = {FaceFields{0, 0xFFF00100u, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}};
    RobFields rob;
    rob.segments = {RobSegmentFields{"OTHER", 0, ByteVec(4, 0)}, RobSegmentFields{name, 0, write_simple_model(layout)}};
    auto parsed = olvex::import::rob::parse_rob(write_rob(rob));
    EXPECT_TRUE(parsed.ok());
    return *parsed;
}

}  // namespace

TEST(HudIniText, SectionsKeysAndFirstValue) {
    auto ini = read(
        "top=1\r\n"
        "[Items]\n"
        "  Name[3] =  Lamp Oil ; a comment\n"
        "name[3]=second\n"
        "no equals sign\n"
        "[ system ]\n"
        "item_ini=x\n"
        "[]\n"
        "=empty key\n");
    ASSERT_TRUE(ini.ok());
    const IniText expected = {
        {{"", "top"}, "1"},
        {{"items", "name[3]"}, "Lamp Oil"},
        {{" system ", "item_ini"}, "x"},  // blanks inside brackets stay
        {{"", ""}, "empty key"},
    };
    EXPECT_EQ(*ini, expected);

    auto bad = read("a=\xff\n");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "hud: ITEM.INI is not UTF-8");
}

TEST(HudInventory, RoundCoordinate) {
    struct Case {
        float in;
        std::int32_t out;
    };
    const Case cases[] = {{2.5f, 2},  {3.5f, 4},  {-2.5f, -2}, {-3.5f, -4}, {0.49f, 0},
                          {std::nanf(""), 0}, {3e9f, 2147483647}, {-3e9f, -2147483647 - 1},
                          {std::numeric_limits<float>::infinity(), 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(round_coordinate(c.in), c.out) << c.in;
}

TEST(HudInventory, ModelExtents) {
    // x from -10 to 10, y from -1 to 3, z from 0 to 2.5 (rounds to 2).
    const auto archive = archive_with("KEY", {{-2560, -256, 0}, {2560, 768, 640}, {0, 0, 0}});
    struct Case {
        std::int32_t scale;
        std::array<std::int32_t, 3> extents;
    };
    for (const Case& c : {Case{256, {20, 4, 2}}, Case{128, {10, 4, 1}}, Case{0, {0, 4, 0}}}) {
        auto e = model_extents(archive, c.scale, "3DART\\key.3dc");
        ASSERT_TRUE(e.ok()) << e.error().message();
        EXPECT_EQ(*e, c.extents) << c.scale;
    }
    auto missing = model_extents(archive, 256, "lamp.3dc");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "model LAMP absent from INVENTRY.ROB");
    auto not_a_model = model_extents(archive, 256, "other");
    ASSERT_FALSE(not_a_model.ok());
    EXPECT_EQ(not_a_model.error().message(), "model OTHER");

    auto overflow = model_extents(archive, 300000000, "key");
    ASSERT_FALSE(overflow.ok());
    EXPECT_EQ(overflow.error().message(), "model KEY: axis 0 scaled extent overflow");
}
