// labels: gltf
#include "formats/import/wld.hpp"

#include <gtest/gtest.h>

#include "fixtures/wld_writer.hpp"

namespace {

using namespace olvex::import::wld;
using kelva_fixtures::ByteVec;
using kelva_fixtures::write_wld;

void set_word(ByteVec& bytes, std::size_t word, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) bytes[4 * word + std::size_t(b)] = std::uint8_t(value >> (8 * b));
}

std::string error_of(const ByteVec& bytes) {
    auto r = parse_wld(bytes);
    return r ? std::string("ok") : r.error().message();
}

TEST(Wld, SmallestFileParsesWithVerbatimHeaderAndTrailer) {
    const ByteVec bytes = write_wld();
    ASSERT_EQ(bytes.size(), 263432u);
    auto file = parse_wld(bytes);
    ASSERT_TRUE(file) << file.error().message();
    EXPECT_EQ(file->header[36], 1184u);
    EXPECT_EQ(file->header[37], 66742u);
    EXPECT_EQ(file->header[38], 132300u);
    EXPECT_EQ(file->header[39], 197858u);
    EXPECT_EQ(file->header[5], 0x1005u);
    EXPECT_EQ(file->trailer[0], 0xEE);
    EXPECT_EQ(file->trailer[15], std::uint8_t(0xEE + 15));
    EXPECT_EQ(file->sections[2].header[0], 0xA2);
    EXPECT_EQ(file->sections[3].planes[1][100], 13);
}

TEST(Wld, FailuresInOrder) {
    ByteVec base = write_wld();
    struct Case {
        const char* name;
        std::function<void(ByteVec&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"1199 bytes", [](ByteVec& b) { b.resize(1199); }, "WLD file too small: 1199 bytes (minimum 1200)"},
        {"1200 bytes", [](ByteVec& b) { b.resize(1200); }, "WLD section 1 offset out of range: 66742"},
        {"both header words wrong",
         [](ByteVec& b) { set_word(b, 36, 1000); set_word(b, 6, 21); },
         "WLD section0 offset mismatch: expected 1184, found 1000"},
        {"header size", [](ByteVec& b) { set_word(b, 6, 21); },
         "WLD section-header-size mismatch: expected 22, found 21"},
        {"section 1 past the end", [](ByteVec& b) { set_word(b, 37, std::uint32_t(b.size())); },
         "WLD section 1 offset out of range: 263432"},
        {"equal offsets of 1 and 2", [](ByteVec& b) { set_word(b, 38, 66742); },
         "WLD section offsets are not strictly increasing at index 1: 66742 >= 66742"},
        {"section 3 15 bytes short", [](ByteVec& b) { b.erase(b.end() - 31, b.end() - 16); },
         "WLD section 3 too small: 65543 bytes (minimum 65558)"},
    };
    for (const Case& c : cases) {
        ByteVec bytes = base;
        c.change(bytes);
        EXPECT_EQ(error_of(bytes), c.message) << c.name;
    }
}

TEST(Wld, GapsAreIgnored) {
    kelva_fixtures::WldLayout layout;
    layout.gaps = {3, 0, 17, 40};
    auto file = parse_wld(write_wld(layout));
    ASSERT_TRUE(file) << file.error().message();
    EXPECT_EQ(file->sections[1].planes[0][0], 4);
    EXPECT_EQ(file->sections[3].planes[3][16383], 15);
    EXPECT_EQ(file->trailer[0], 0xEE);
}

TEST(Wld, PlaneAssemblesQuadrants) {
    kelva_fixtures::WldLayout layout;
    layout.value = [](std::size_t s, std::size_t k, std::size_t r, std::size_t c) {
        return k == 0 ? std::uint8_t(s) : std::uint8_t((r + c) & 0xFF);
    };
    auto file = parse_wld(write_wld(layout));
    ASSERT_TRUE(file);
    auto grid = wld_plane(*file, 0);
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->size(), 65536u);
    EXPECT_EQ((*grid)[0], 0);
    EXPECT_EQ((*grid)[127 * 256 + 127], 0);
    EXPECT_EQ((*grid)[128], 1);
    EXPECT_EQ((*grid)[127 * 256 + 255], 1);
    EXPECT_EQ((*grid)[128 * 256], 2);
    EXPECT_EQ((*grid)[255 * 256 + 128], 3);
    auto second = wld_plane(*file, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)[200 * 256 + 130], std::uint8_t((72 + 2) & 0xFF));
    auto bad = wld_plane(*file, 4);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "WLD map index out of range: 4 (expected 0..3)");
}

}  // namespace
