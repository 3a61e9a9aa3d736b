// labels: media tool
#include "formats/gltf/texture_png.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include "fixtures/tools.hpp"

using namespace olvex::gltf::texture_cache;
using kelva_fixtures::TempDir;

namespace {

TextureImage image_2x2() {
    TextureImage image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0, 1, 2, 3};
    image.frames = {{3, 3, 0, 0}, {1, 2, 3, 4}};
    olvex::import::qvb::Palette own{};
    for (std::size_t i = 0; i < 768; ++i) own[i] = std::uint8_t(i * 3);
    image.palette = own;
    return image;
}

std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& png, std::uint32_t& w, std::uint32_t& h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return {};
    img.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) return {};
    w = img.width;
    h = img.height;
    return out;
}

void expect_pngcheck_passes(const std::vector<std::uint8_t>& png) {
    if (!kelva_fixtures::find_tool("pngcheck")) return;
    TempDir dir;
    kelva_fixtures::write_file(dir / "t.png", std::string(png.begin(), png.end()));
    auto r = kelva_fixtures::run_command({"pngcheck", (dir / "t.png").string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace

TEST(TexturePng, TransparentFramesAreFlippedWithIndexZeroClear) {
    const auto image = image_2x2();
    auto pngs = encode_texture_frames(image, false, nullptr, false, 0, 3);
    ASSERT_TRUE(pngs);
    ASSERT_EQ(pngs->size(), 3u);
    std::uint32_t w = 0, h = 0;
    const auto f0 = decode((*pngs)[0], w, h);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    // Row order reversed: the stored second row (2, 3) comes first.
    EXPECT_EQ(f0, (std::vector<std::uint8_t>{18, 21, 24, 255, 27, 30, 33, 255, 0, 3, 6, 0, 9, 12, 15, 255}));
    const auto f1 = decode((*pngs)[1], w, h);
    EXPECT_EQ(f1[3], 0);
    EXPECT_EQ(f1[12], 27);
    for (const auto& png : *pngs) expect_pngcheck_passes(png);
}

TEST(TexturePng, OpaqueFramesPaintEntryZero) {
    auto image = image_2x2();
    olvex::import::qvb::Palette bank{};
    bank[0] = 11;
    bank[1] = 22;
    bank[2] = 33;
    bank[3] = 200;
    auto rgba = opaque_frame_to_rgba(&bank, image, 0);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(*rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 11, 22, 33, 255, 200, 0, 0, 255}));
    // Without the cache's palette the image's own entry 0 paints; without either, black.
    EXPECT_EQ((*opaque_frame_to_rgba(nullptr, image, 0))[8], 0);
    image.palette.reset();
    EXPECT_EQ((*opaque_frame_to_rgba(nullptr, image, 2))[0], 3);  // grey 3, flipped first row
    EXPECT_FALSE(opaque_frame_to_rgba(nullptr, image, 3));
    auto pngs = encode_texture_frames(image, true, &bank, true, 1, 3);
    ASSERT_TRUE(pngs);
    EXPECT_EQ(pngs->size(), 2u);
    for (const auto& png : *pngs) expect_pngcheck_passes(png);
}

TEST(TexturePng, Failures) {
    auto image = image_2x2();
    EXPECT_FALSE(encode_texture_frames(image, false, nullptr, false, 0, 4));  // frame 3 does not exist
    EXPECT_FALSE(encode_texture_frames(image, true, nullptr, false, 2, 4));
    image.height = 0;
    EXPECT_FALSE(encode_texture_frames(image, false, nullptr, false, 0, 1));
    EXPECT_FALSE(encode_png(0, 1, {}, false));
    EXPECT_FALSE(encode_png(1, 1, std::vector<std::uint8_t>(3), false));
    EXPECT_EQ(encode_texture_frames(image_2x2(), false, nullptr, false, 1, 1)->size(), 0u);
}

TEST(TexturePng, DeterministicAndValid) {
    std::vector<std::uint8_t> rgba(37 * 23 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 31 / 7);
    for (bool fast : {false, true}) {
        auto a = encode_png(37, 23, rgba, fast);
        auto b = encode_png(37, 23, rgba, fast);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b);
        std::uint32_t w = 0, h = 0;
        EXPECT_EQ(decode(*a, w, h), rgba);
        expect_pngcheck_passes(*a);
    }
}

TEST(TexturePng, FlipRowsAndRowFrames) {
    const std::vector<std::uint8_t> rows{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    EXPECT_EQ(flip_rows(rows, 1), (std::vector<std::uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(flip_rows(rows, 0), rows);
}
