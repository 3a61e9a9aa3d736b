// labels: artwork assets
#include "assets/console/console_artwork.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json_record.hpp"

using namespace kelva_assets::console;

namespace {

using Palette = std::array<Rgb8, 256>;

// Every entry white (dropped as a candidate) except the 6-bit colours given.
Palette white_except(std::initializer_list<std::pair<std::size_t, std::array<int, 3>>> entries) {
    Palette p;
    p.fill({252, 252, 255});
    for (const auto& [i, rgb] : entries)
        p[i] = {static_cast<std::uint8_t>(rgb[0] * 4 + 3), static_cast<std::uint8_t>(rgb[1] * 4),
                static_cast<std::uint8_t>(rgb[2] * 4 + 1)};  // low bits are dropped
    return p;
}

}  // namespace

TEST(ConsoleGuiColours, SlotChoices) {
    struct Case {
        const char* what;
        Palette palette;
        std::size_t slot;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"exact: lowest index, never 0", white_except({{0, {62, 62, 62}}, {40, {62, 62, 62}}, {9, {62, 62, 62}}}), 1, 9},
        {"only white left", white_except({}), 1, 0},
        {"keys above 24 fall back to the distance sum", white_except({{5, {62, 62, 62}}, {7, {41, 42, 42}}, {8, {42, 51, 42}}}), 2, 7},
        {"key at most 24 beats a closer sum", white_except({{3, {31, 51, 63}}, {4, {31, 53, 55}}}), 6, 4},
        {"equal keys: higher index", white_except({{11, {21, 22, 22}}, {12, {21, 22, 22}}}), 4, 12},
        // Both keys exceed 24; equal distance sums go to the higher index.
        {"sum fallback tie", white_except({{20, {61, 62, 62}}, {30, {62, 61, 63}}}), 1, 30},
        {"sum fallback far away", white_except({{50, {0, 0, 63}}, {60, {30, 30, 30}}}), 11, 60},
    };
    for (const auto& c : cases) {
        const auto gui = console_gui_colours(c.palette);
        EXPECT_EQ(gui[0], 0) << c.what;
        EXPECT_EQ(gui[c.slot], c.expected) << c.what;
    }
}

TEST(ConsoleGuiColours, AllWhiteGivesIndexZeroEverywhere) {
    const auto gui = console_gui_colours(white_except({}));
    for (auto g : gui) EXPECT_EQ(g, 0);
}

TEST(ConsoleGuiColours, DocumentForm) {
    ConsolePalette p;
    p.colors = {{1, 2, 3}};
    p.gui[15] = 200;
    EXPECT_EQ(kelva_base::json::to_compact(p), R"({"colors":[[1,2,3]],"gui":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,200]})");
}

TEST(ConsoleArtwork, ValidationOrderAndGoldenText) {
    ConsoleArtwork art;
    art.width = 1;
    art.height = 1;
    art.paper = {1, 2, 3, 4};
    art.font.start = 32;
    art.font.line_height = 9;
    EXPECT_TRUE(art.validate().ok());  // no worlds is fine
    EXPECT_EQ(kelva_base::json::to_compact(art),
              R"({"width":1,"height":1,"paper":[1,2,3,4],"font":{"start":32,"line_height":9,"glyphs":[],"palette":[]},)"
              R"("palettes":{}})");

    struct Case {
        const char* what;
        void (*spoil)(ConsoleArtwork&);
        const char* message;
    };
    const Case cases[] = {
        {"paper a byte short", [](ConsoleArtwork& a) { a.paper.pop_back(); }, "console paper dimensions do not match its pixels"},
        {"zero width", [](ConsoleArtwork& a) { a.width = 0; a.paper.clear(); }, "console paper dimensions do not match its pixels"},
        {"zero line height", [](ConsoleArtwork& a) { a.font.line_height = 0; }, "console font has zero line height"},
        {"255 colours", [](ConsoleArtwork& a) { a.palettes[3].colors.resize(255); }, "console world palette must contain 256 colors"},
        {"paper before font", [](ConsoleArtwork& a) { a.paper.push_back(0); a.font.line_height = 0; },
         "console paper dimensions do not match its pixels"},
    };
    for (const auto& c : cases) {
        auto spoiled = art;
        c.spoil(spoiled);
        auto result = spoiled.validate();
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message(), c.message) << c.what;
    }
    art.palettes[7].colors.resize(256);
    auto back = kelva_base::json::read_document<ConsoleArtwork>(kelva_base::json::to_compact(art));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, art);
}
