// labels: gltf
#include "formats/import/col.hpp"

#include <gtest/gtest.h>

#include "fixtures/wld_writer.hpp"

namespace {

using namespace olvex::import::col;
using Entries = std::array<std::array<std::uint8_t, 3>, 256>;

TEST(Col, LengthsAndHeader) {
    auto bytes = kelva_fixtures::write_col([](std::size_t n) {
        return std::array<std::uint8_t, 3>{std::uint8_t(n), std::uint8_t(255 - n), std::uint8_t(n / 2)};
    });
    ASSERT_EQ(bytes.size(), 776u);
    auto palette = parse_col_palette(bytes);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->entries[0], (std::array<std::uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(palette->entries[255], (std::array<std::uint8_t, 3>{255, 0, 127}));
    EXPECT_EQ(palette->flat()[3 * 7 + 1], 248);

    auto longer = bytes;
    longer.insert(longer.end(), 50, 9);
    longer[0] = 'X';  // the header is never read
    ASSERT_TRUE(parse_col_palette(longer));
    EXPECT_EQ(*parse_col_palette(longer), *palette);

    bytes.pop_back();
    auto shorter = parse_col_palette(bytes);
    ASSERT_FALSE(shorter);
    EXPECT_EQ(shorter.error().message(), "COL file too small: 775 bytes (expected 776)");
}

std::uint32_t pack(int r, int g, int b) { return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16); }

// Entries 1..255 all sum to 189 (never candidates) unless set.
Entries neutral() {
    Entries e{};
    for (auto& x : e) x = {63, 63, 63};
    return e;
}

TEST(Col, NearestPaletteIndex) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::array<std::uint8_t, 3>>> set;
        std::uint32_t colour;
        int expected;
    };
    const std::vector<Case> cases = {
        {"nothing visited gives 231", {}, pack(10, 10, 10), 231},
        {"entry 0 is never chosen", {{0, {10, 10, 10}}}, pack(10, 10, 10), 231},
        {"a 189 entry matching exactly", {}, pack(63, 63, 63), 1},
        {"one above beats one below", {{5, {11, 20, 20}}, {6, {9, 20, 20}}}, pack(10, 20, 20), 5},
        {"later wins a distance tie", {{5, {11, 20, 20}}, {6, {10, 21, 20}}}, pack(10, 20, 20), 6},
        {"an exact match returns at once", {{4, {30, 30, 30}}, {9, {37, 27, 27}}}, pack(30, 30, 30), 4},
        {"(2,-1,0) misses the luminance test", {{3, {18, 21, 20}}}, pack(20, 20, 20), 3},
        {"luminance (-7,3,3) picked over a closer distance",
         {{3, {18, 20, 20}}, {8, {27, 17, 17}}}, pack(20, 20, 20), 8},
        {"bits outside the fields are ignored", {{2, {1, 2, 3}}}, pack(1, 2, 3) | 0xC0C0C0C0u, 2},
    };
    for (const Case& c : cases) {
        Entries e = neutral();
        for (const auto& [n, rgb] : c.set) e[std::size_t(n)] = rgb;
        EXPECT_EQ(int(nearest_palette_index(e, c.colour)), c.expected) << c.name;
    }
}

}  // namespace
