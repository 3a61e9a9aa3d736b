// labels: artwork assets
#include "assets/startup/menu_export.hpp"

#include <gtest/gtest.h>

#include "fixtures/artwork_install.hpp"
#include "fixtures/gxa_writer.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/rob.hpp"

using namespace kelva_assets::startup::menu_export;
using namespace kelva_fixtures;

namespace {

Palette ramp() {
    Palette p{};
    for (std::size_t i = 0; i < 256; ++i) p[i] = {std::uint8_t(i), std::uint8_t(i / 2), 7};
    return p;
}

olvex::import::model3d::Model3d scroll_model() {
    auto rob = olvex::import::rob::parse_rob(menu_rob());
    EXPECT_TRUE(rob.ok());
    auto m = olvex::import::model3d::parse_model3d(rob->segments[1].data);
    EXPECT_TRUE(m.ok());
    return *m;
}

}  // namespace

TEST(MenuArtwork, FontStyle) {
    struct Case {
        std::optional<std::pair<std::int32_t, std::int32_t>> value;
        const char* error;
    };
    const Case cases[] = {{std::pair{255, 0}, nullptr},
                          {std::nullopt, "menu: SYSTEM.INI [3dfx] font_sel missing"},
                          {std::pair{-1, 0}, "menu: font_sel colour factor outside 0..255"},
                          {std::pair{256, 300}, "menu: font_sel colour factor outside 0..255"},  // factor first
                          {std::pair{0, 256}, "menu: font_sel alpha outside 0..255"}};
    for (const auto& c : cases) {
        auto r = font_style(c.value, "font_sel");
        if (!c.error) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(*r, (std::array<std::uint8_t, 2>{255, 0}));
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message(), c.error);
        }
    }
}

TEST(MenuArtwork, TextureTableAndModel) {
    const std::map<std::uint16_t, std::vector<std::uint8_t>> banks = {{302, texture_bank(3, 2, 2)},
                                                                      {7, texture_bank(2, 4, 4)}};
    auto table = texture_table(banks, ramp());
    ASSERT_TRUE(table.ok());
    auto& [textures, index] = *table;
    // Banks ascending, every image of each.
    ASSERT_EQ(textures.size(), 5u);
    EXPECT_EQ(index.at({7, 1}), 1u);
    EXPECT_EQ(index.at({302, 0}), 2u);
    EXPECT_EQ(textures[1].indices, std::vector<std::uint8_t>(16, 2));
    EXPECT_EQ((std::vector<std::uint8_t>(textures[1].rgba.begin(), textures[1].rgba.begin() + 4)),
              (std::vector<std::uint8_t>{2, 1, 7, 255}));

    auto model = convert_model(scroll_model(), {1.0f, 2.0f, 3.0f}, index, ramp());
    ASSERT_TRUE(model.ok());
    EXPECT_EQ(model->position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    ASSERT_EQ(model->frames.size(), 1u);
    EXPECT_EQ(model->faces[0].color, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(model->faces[2].color, (std::array<std::uint8_t, 4>{5, 2, 7, 255}));

    index.erase({302, 0});
    auto missing = convert_model(scroll_model(), {}, index, ramp());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "menu: missing TEXQVB.302 image 0");

    // A record whose stated payload runs past the file.
    std::vector<std::uint8_t> truncated = {'T', 'E', 'X', 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 1, 2};
    auto bad_bank = texture_table({{7, truncated}}, ramp());
    ASSERT_FALSE(bad_bank.ok());
    EXPECT_EQ(bad_bank.error().message(), "menu: TEXQVB.007");
}

TEST(MenuArtwork, WidgetFramesAndTheirContext) {
    auto frames = widget_frames(write_gxa_image("W", ByteVec(768, 1), {gxa_packed_frame(2, 1, 0, {0, 3}),
                                                                        gxa_packed_frame(1, 1, 0, {4})}));
    ASSERT_TRUE(frames.ok());
    ASSERT_EQ(frames->size(), 2u);
    EXPECT_EQ((*frames)[0].rgba.size(), 8u);
    EXPECT_EQ((*frames)[1].width, 1);
    auto bad = widget_frames(ByteVec{1, 2});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "menu: widget GXA");
}

TEST(MenuArtwork, DefinedKeyNames) {
    auto names = defined_key_names({std::string("Escape"), std::string("ABCDEFGHIJKLMNOPQ"),
                                    std::string("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                                "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"),
                                    std::string("")});
    ASSERT_TRUE(names.ok());
    ASSERT_EQ(names->size(), 4u);
    EXPECT_EQ((*names)[0], "Escape");
    EXPECT_EQ((*names)[1], "ABCDEFGHIJKLMNO");
    EXPECT_EQ((*names)[2].size(), 30u);  // fifteen two-byte characters
    EXPECT_EQ((*names)[3], "");
    auto missing = defined_key_names({std::string("A"), std::nullopt});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "menu: KEYS.INI [defined] key[1] missing");
}
