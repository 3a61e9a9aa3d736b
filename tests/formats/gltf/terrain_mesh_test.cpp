// labels: models
#include "formats/gltf/terrain_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace olvex::gltf;

struct World {
    std::array<std::vector<std::uint8_t>, 4> sections;
    World() {
        for (auto& s : sections) s.assign(65558, 0);
    }
    std::uint8_t& height(std::size_t r, std::size_t c) { return at(r, c, 0); }
    std::uint8_t& texture(std::size_t r, std::size_t c) { return at(r, c, 2); }
    std::uint8_t& at(std::size_t r, std::size_t c, std::size_t plane) {
        const std::size_t s = (r >= 128 ? 2 : 0) + (c >= 128 ? 1 : 0);
        return sections[s][plane * 16384 + (r % 128) * 128 + (c % 128)];
    }
    std::vector<PrimitiveBuffers> build(std::uint16_t set = 0) const {
        auto result = build_terrain_primitives({sections[0], sections[1], sections[2], sections[3]}, set);
        EXPECT_TRUE(result.ok());
        return result.ok() ? std::move(result).value() : std::vector<PrimitiveBuffers>{};
    }
};

TEST(TerrainMesh, FlatGrid) {
    World world;
    const auto prims = world.build(9);
    ASSERT_EQ(prims.size(), 1u);
    const auto& p = prims[0];
    EXPECT_EQ(p.material, (MaterialKey{TerrainTextureKey{9, 0}}));
    EXPECT_EQ(p.indices.size(), 255u * 255u * 6u);
    EXPECT_EQ(p.indices[7], 7u);
    // Normalising multiplies by the rounded reciprocal length: points with two or four cell
    // normals around them come out as exactly (0, 1, 0), interior points (six) one unit
    // in the last place below.
    for (const Vec3& n : p.normals) {
        ASSERT_EQ(n[0], 0.0f);
        ASSERT_EQ(n[2], 0.0f);
        ASSERT_TRUE(n[1] == 1.0f || n[1] == std::nextafter(1.0f, 0.0f)) << n[1];
    }
    EXPECT_EQ(p.normals[0], (Vec3{0, 1, 0}));                          // point (0, 0)
    EXPECT_EQ(p.normals[6 * 255 + 1], (Vec3{0, 0.99999994f, 0}));  // point (2, 1): P11 of cell (1, 0)
    EXPECT_FALSE(p.from_model);
    EXPECT_FALSE(p.admission.has_value());
    EXPECT_TRUE(p.sources.empty());
    EXPECT_TRUE(p.vertex_flags.empty());
    EXPECT_EQ(p.radius, 0u);
    // First cell: P00, P11, P01, P11, P00, P10.
    EXPECT_EQ(p.positions[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(p.positions[1], (Vec3{-12.8f, 0, -12.8f}));
    EXPECT_EQ(p.positions[2], (Vec3{-12.8f, 0, 0}));
    EXPECT_EQ(p.positions[5], (Vec3{0, 0, -12.8f}));
    EXPECT_EQ(p.bounds_min, (Vec3{255.0f * -12.8f, 0, 255.0f * -12.8f}));
    EXPECT_EQ(p.bounds_max, (Vec3{0, 0, 0}));

    std::vector<Vec3> points(4, Vec3{0, 0, 0});
    points[1] = {-12.8f, 0, 0}, points[2] = {0, 0, -12.8f}, points[3] = {-12.8f, 0, -12.8f};
    const auto faces = terrain_face_normals(points, 2, 1);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0][0], (Vec3{0, 12.8f * 12.8f, 0}));
    EXPECT_EQ(faces[0][1], (Vec3{0, 12.8f * 12.8f, 0}));
}

TEST(TerrainMesh, HeightCodes) {
    EXPECT_EQ(kTerrainHeights[127], 7760);
    World world;
    world.height(0, 0) = 0x80;    // bit 7 ignored: height 0
    world.height(0, 1) = 127;     // 7760 / 20
    world.height(1, 0) = 0x80 | 57;  // 960 / 20
    const auto prims = world.build();
    const auto& p = prims[0];
    EXPECT_EQ(p.positions[0][1], 0.0f);   // P00
    EXPECT_EQ(p.positions[2][1], 388.0f); // P01
    EXPECT_EQ(p.positions[5][1], 48.0f);  // P10
}

TEST(TerrainMesh, QuadrantsAreAssembled) {
    World world;
    for (std::size_t s = 0; s < 4; ++s)
        for (std::size_t i = 0; i < 16384; ++i) world.sections[s][16384 * 2 + i] = std::uint8_t(s);
    world.sections[3][0] = 10;  // the height of grid point (128, 128)
    const auto prims = world.build();
    ASSERT_EQ(prims.size(), 4u);
    for (std::size_t s = 0; s < 4; ++s)
        EXPECT_EQ(prims[s].material, (MaterialKey{TerrainTextureKey{0, std::uint8_t(s)}}));
    // Texture 0 covers cells 0-127 of rows 0-127 (the 128th column of cells reads from section 1).
    EXPECT_EQ(prims[0].indices.size(), 128u * 128u * 6u);
    EXPECT_EQ(prims[1].indices.size(), 128u * 127u * 6u);
    EXPECT_EQ(prims[3].indices.size(), 127u * 127u * 6u);
    EXPECT_EQ(prims[3].positions[0], (Vec3{128.0f * -12.8f, 160.0f / 20.0f, 128.0f * -12.8f}));
}

TEST(TerrainMesh, RotationsAndTextureNumbers) {
    const Vec2 expected[4][6] = {
        // P00, P11, P01, P11, P00, P10
        {{0, 1}, {1, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}},
        {{1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 1}},
        {{1, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {{0, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 0}, {1, 0}},
    };
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        World world;
        for (std::size_t r = 0; r < 256; ++r)
            for (std::size_t c = 0; c < 256; ++c) world.texture(r, c) = std::uint8_t(rotation << 6 | 5);
        const auto prims = world.build(2);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].material, (MaterialKey{TerrainTextureKey{2, 5}}));
        for (int k = 0; k < 6; ++k) EXPECT_EQ(prims[0].texcoords[k], expected[rotation][k]) << int(rotation) << k;
    }
}

TEST(TerrainMesh, OnlyUsedTexturesInOrder) {
    World world;
    for (std::size_t r = 0; r < 256; ++r)
        for (std::size_t c = 0; c < 256; ++c) world.texture(r, c) = (r + c) % 2 ? 7 : 0x83;  // 3 with rotation 2
    const auto prims = world.build();
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].material, (MaterialKey{TerrainTextureKey{0, 3}}));
    EXPECT_EQ(prims[1].material, (MaterialKey{TerrainTextureKey{0, 7}}));
    EXPECT_EQ(prims[0].indices.size() + prims[1].indices.size(), 255u * 255u * 6u);
    EXPECT_EQ(prims[0].indices.size(), (255u * 255u + 1) / 2 * 6u);
}

TEST(TerrainMesh, VertexNormalsSumTheCellsAroundAPoint) {
    // A 3 x 3 grid of points (2 x 2 cells) with marked face normals.
    std::vector<std::array<Vec3, 2>> faces(4, {Vec3{0, 0, 0}, Vec3{0, 0, 0}});
    faces[0] = {Vec3{1, 0, 0}, Vec3{0, 1, 0}};  // cell (0, 0)
    faces[1] = {Vec3{0, 0, 1}, Vec3{5, 0, 0}};  // cell (0, 1)
    faces[3] = {Vec3{0, 3, 0}, Vec3{0, 0, 4}};  // cell (1, 1)
    const auto n = terrain_vertex_normals(faces, 3, 2);
    ASSERT_EQ(n.size(), 9u);
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_EQ(n[0], (Vec3{h, h, 0}));          // (0, 0): both normals of cell (0, 0)
    EXPECT_EQ(n[2], (Vec3{0, 0, 1}));          // (0, 2): only the first normal of cell (0, 1)
    EXPECT_EQ(n[8], (Vec3{0, 3.0f * (1.0f / 5.0f), 4.0f * (1.0f / 5.0f)}));  // (2, 2): cell (1, 1)
    EXPECT_EQ(n[3], (Vec3{0, 1, 0}));          // (1, 0): second of cell (0, 0), first of cell (1, 0) = 0
    EXPECT_EQ(n[6], (Vec3{0, 1, 0}));          // (2, 0): nothing around it is non-zero
}

TEST(TerrainMesh, SlopeNormal) {
    World world;
    world.height(0, 1) = 10;  // 160 / 20 = 8 at point (0, 1)
    const auto prims = world.build();
    // Point (0, 0) sums cell (0, 0): first = (P11 - P00) x (P01 - P00), second = (P00 - P11) x (P10 - P11).
    const Vec3 b{-12.8f, 0, -12.8f}, c{-12.8f, 8, 0};
    const Vec3 first{b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    const Vec3 second{0, 12.8f * 12.8f, 0};
    Vec3 sum{first[0] + second[0], first[1] + second[1], first[2] + second[2]};
    const float g = 1.0f / std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    EXPECT_EQ(prims[0].normals[0], (Vec3{sum[0] * g, sum[1] * g, sum[2] * g}));
    EXPECT_GT(prims[0].normals[0][0], 0.0f);  // the ground rises towards -x
}

TEST(TerrainMesh, ShortSectionIsRefused) {
    World world;
    world.sections[2].resize(49151);
    auto result = build_terrain_primitives(
        {world.sections[0], world.sections[1], world.sections[2], world.sections[3]}, 0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "terrain section 2 holds 49151 bytes, fewer than its maps need (49152)");
}

}  // namespace
