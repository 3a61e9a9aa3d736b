// labels: sound
#include "assets/environment/builders.hpp"

#include <gtest/gtest.h>

namespace e = kelva_assets::environment;

TEST(EnvironmentBuilders, NumberLists) {
    EXPECT_EQ(*e::number_list_i32("1, 2 , 3"), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(*e::number_list_i32("-5,+7"), (std::vector<std::int32_t>{-5, 7}));
    EXPECT_EQ(*e::number_list_u8("255,255,200"), (std::vector<std::uint8_t>{255, 255, 200}));
    struct Case {
        const char* text;
        bool bytes;
        const char* error;
    };
    for (const Case& c : {Case{"1,,3", false, "cannot parse integer from empty string"},
                          Case{"", false, "cannot parse integer from empty string"},
                          Case{"1,", true, "cannot parse integer from empty string"},
                          Case{"256,0,0", true, "number too large to fit in target type"},
                          Case{"-1", true, "invalid digit found in string"},
                          Case{"2147483648", false, "number too large to fit in target type"},
                          Case{"-2147483649", false, "number too small to fit in target type"},
                          Case{"1 2", false, "invalid digit found in string"}}) {
        const auto got = c.bytes ? e::number_list_u8(c.text).error().message() : e::number_list_i32(c.text).error().message();
        EXPECT_EQ(got, c.error) << c.text;
    }
}

TEST(EnvironmentBuilders, EffectFrames) {
    olvex::import::qvb::QvbImage image;
    image.image_number = 4;
    image.width = 2;
    image.height = 1;
    image.pixels = {0, 1};
    image.frames = {{2}};  // short: the missing index counts as 0
    olvex::import::qvb::Palette palette{};
    palette[3] = 10;
    palette[6] = 20;
    auto base = e::effect_frames("fire", image, palette, 0, 0);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->size(), 1u);
    EXPECT_EQ((*base)[0], (std::vector<std::uint8_t>{0, 0, 0, 0, 10, 0, 0, 255}));
    auto both = e::effect_frames("fire", image, palette, 0, 1);
    ASSERT_TRUE(both);
    EXPECT_EQ((*both)[1], (std::vector<std::uint8_t>{20, 0, 0, 255, 0, 0, 0, 0}));
    EXPECT_EQ(e::effect_frames("fire", image, palette, 1, 2).error().message(), "fire: image 4 frame 2 missing");
}
