// labels: gltf
#include "formats/gltf/texture_cache.hpp"

#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"

namespace {

using namespace olvex::gltf::texture_cache;
using kelva_fixtures::BankImage;
using kelva_fixtures::ByteVec;
using kelva_fixtures::pattern_image;
using kelva_fixtures::texture_bank;

olvex::import::col::ColPalette palette_with_key(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    olvex::import::col::ColPalette p;
    for (std::size_t n = 0; n < 256; ++n) p.entries[n] = {std::uint8_t(n), std::uint8_t(n / 2), std::uint8_t(255 - n)};
    p.entries[0] = {r, g, b};
    return p;
}

struct Fixture {
    std::map<std::uint16_t, ByteVec> files;
    std::vector<std::string> warnings;
    std::unique_ptr<TextureCache> cache;
    void build() {
        std::map<std::uint16_t, std::span<const std::uint8_t>> spans;
        for (const auto& [n, bytes] : files) spans.emplace(n, bytes);
        cache = std::make_unique<TextureCache>(spans, palette_with_key(10, 20, 30),
                                               [this](std::string_view target, std::string_view text) {
                                                   EXPECT_EQ(target, "olvex::gltf::texture_cache");
                                                   warnings.emplace_back(text);
                                               });
    }
};

TEST(TextureCache, BankSubstitution) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> loaded;
        std::uint16_t requested;
        std::optional<std::uint16_t> source;  // none: the request fails
    };
    const std::vector<Case> cases = {
        {"600 by its low nine bits", {88, 100}, 600, 88},
        {"600 by its remainder", {100}, 600, 100},
        {"501 by 1", {1}, 501, 1},
        {"505 by 5", {5}, 505, 5},
        {"300 has no substitute", {44, 300 - 256, 1, 0}, 300, std::nullopt},
        {"500 has no substitute", {0}, 500, std::nullopt},
        {"nothing loaded", {}, 12, std::nullopt},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (std::uint16_t n : c.loaded) f.files[n] = texture_bank({pattern_image(3, 2, 2, 1, 1)});
        f.build();
        const auto found = f.cache->find_image(c.requested, 3);
        EXPECT_EQ(found.has_value(), c.source.has_value()) << c.name;
        if (c.source) {
            EXPECT_EQ(f.cache->source_bank(c.requested), *c.source) << c.name;
            ASSERT_EQ(f.warnings.size(), 1u) << c.name;
            EXPECT_EQ(f.warnings[0], "Remapped TEXQVB id " + std::to_string(c.requested) + " -> " +
                                         std::to_string(*c.source) + " for texture lookup");
            // A second request neither warns again nor copies: both numbers share one image list.
            EXPECT_TRUE(f.cache->find_image(c.requested, 3));
            EXPECT_EQ(f.warnings.size(), 1u) << c.name;
            EXPECT_EQ(&f.cache->image_at(c.requested, *found), &f.cache->image_at(*c.source, *found)) << c.name;
        } else {
            EXPECT_EQ(f.cache->source_bank(c.requested), c.requested) << c.name;
            ASSERT_EQ(f.cache->failures().size(), 1u) << c.name;
            EXPECT_EQ(f.cache->failures().begin()->second, "file not found or unreadable") << c.name;
        }
    }
}

TEST(TextureCache, LookupsFailuresAndWarnings) {
    Fixture f;
    BankImage first = pattern_image(3, 2, 2, 5, 0);
    BankImage second = pattern_image(3, 2, 2, 9, 0);
    BankImage wide = pattern_image(300, 1, 1);  // id 300 is never found by an 8-bit request
    f.files[12] = texture_bank({pattern_image(1, 1, 1), first, second, wide});
    f.files[13] = {'B', 'A', 'D', 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0};  // a record running past the end
    f.build();
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_EQ(f.warnings[0].rfind("Failed to parse pre-loaded TEXQVB.013: ", 0), 0u) << f.warnings[0];
    EXPECT_EQ(f.cache->loaded(), (std::set<std::uint16_t>{12}));

    EXPECT_EQ(f.cache->find_image(12, 3), std::optional<std::size_t>(1));
    EXPECT_FALSE(f.cache->find_image(12, 300 & 0xFF));
    EXPECT_FALSE(f.cache->image_dimensions(12, 7));
    EXPECT_FALSE(f.cache->encode_png(12, 7, true));  // same key: no second warning
    EXPECT_FALSE(f.cache->find_image(13, 0));
    ASSERT_EQ(f.warnings.size(), 4u);
    EXPECT_EQ(f.warnings[1],
              "Texture lookup failed for TEXQVB.012 image 44: image id not present in texture bank; using white "
              "fallback material");
    EXPECT_EQ(f.warnings[2],
              "Texture lookup failed for TEXQVB.012 image 7: image id not present in texture bank; using white "
              "fallback material");
    EXPECT_EQ(f.warnings[3],
              "Texture lookup failed for TEXQVB.013 image 0: file not found or unreadable; using white fallback "
              "material");
    f.cache->record_failure(12, 7, "another reason");
    EXPECT_EQ(f.cache->failures().at({12, 7}), "image id not present in texture bank");
    EXPECT_EQ(f.warnings.size(), 4u);
}

TEST(TextureCache, WarningsOffBuildNoText) {
    std::map<std::uint16_t, std::span<const std::uint8_t>> none;
    TextureCache cache(none, palette_with_key(0, 0, 0));
    EXPECT_FALSE(cache.find_image(1, 1));
    EXPECT_EQ(cache.failures().size(), 1u);
}

TEST(TextureCache, ScaleDimensionsAndPixels) {
    Fixture f;
    auto scaled = [](std::uint16_t n, std::uint16_t scale) {
        BankImage i = pattern_image(n, 2, 2);
        i.texture_scale = scale;
        return i;
    };
    BankImage short_frame = pattern_image(9, 2, 2, 7, 0);
    short_frame.frames[0].resize(3);  // the fourth pixel reads as index 0
    BankImage zero_width = pattern_image(10, 0, 2);
    BankImage rows = pattern_image(11, 2, 2, 0, 0);
    rows.frames[0] = {1, 2, 0, 3};  // stored rows (1 2) and (0 3)
    f.files[5] = texture_bank({scaled(1, 512), scaled(2, 0), scaled(3, 64), short_frame, zero_width, rows});
    f.build();
    EXPECT_EQ(f.cache->texture_scale(5, 1), 2.0f);
    EXPECT_EQ(f.cache->texture_scale(5, 2), 1.0f);
    EXPECT_EQ(f.cache->texture_scale(5, 3), 0.25f);
    EXPECT_EQ(f.cache->image_dimensions(5, 1), (std::pair<std::uint16_t, std::uint16_t>{2, 2}));

    auto png = f.cache->encode_png(5, 9, false);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->has_transparency);
    EXPECT_EQ(png->png[1], 'P');
    EXPECT_FALSE(f.cache->encode_png(5, 1, true)->has_transparency);

    EXPECT_FALSE(f.cache->encode_png(5, 10, true));
    EXPECT_EQ(f.cache->failures().at({5, 10}), "failed to encode PNG (invalid image dimensions or pixel data)");

    const auto index = f.cache->find_image(5, 11);
    ASSERT_TRUE(index);
    const auto& record = f.cache->image_at(5, *index);
    const auto rgba = f.cache->frame_rgba(record, 0);
    ASSERT_TRUE(rgba);
    // First row of the result: the second stored row (0 3); index 0 keeps the key colour, alpha 0.
    EXPECT_EQ(std::vector<std::uint8_t>(rgba->begin(), rgba->begin() + 8),
              (std::vector<std::uint8_t>{10, 20, 30, 0, 3, 1, 252, 255}));
    const auto opaque = f.cache->frame_rgba_opaque(record, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(opaque->begin(), opaque->begin() + 4), (std::vector<std::uint8_t>{10, 20, 30, 255}));
    EXPECT_FALSE(f.cache->frame_rgba(record, 1));
    EXPECT_FALSE(f.cache->frame_rgba_opaque(record, 1));
    EXPECT_EQ(flip_rows(std::vector<std::uint8_t>{1, 2, 3}, 0), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(TextureCache, ReferencedImagesKeepTheFirstUse) {
    Fixture f;
    f.build();
    f.cache->note_reference(302, 5, "flat sprite");
    f.cache->note_reference(12, 1, "model texture");
    f.cache->note_reference(302, 5, "terrain texture");
    ASSERT_EQ(f.cache->referenced_images().size(), 2u);
    EXPECT_EQ(f.cache->referenced_images().begin()->first, (ImageKey{12, 1}));
    EXPECT_EQ(f.cache->referenced_images().at({302, 5}), "flat sprite");
}

}  // namespace
