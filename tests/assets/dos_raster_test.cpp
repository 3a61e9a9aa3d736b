// labels: exportbase assets
#include "assets/startup/dos_raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/animation_export/name_collection.hpp"

using namespace kelva_assets::startup::dos_raster;

namespace {

RasterVertex with_normal(float nx, float ny, float nz) {
    RasterVertex v;
    v.x = 1, v.y = 2, v.u = 3, v.v = 4, v.q = 0.5f;
    v.c0 = nx, v.c1 = ny, v.c2 = nz;
    return v;
}

}  // namespace

TEST(DosRaster, ShadeTriangleGreyLevels) {
    auto out = shade_triangle({with_normal(0, 0, 1), with_normal(0, 0, -1), with_normal(-1, -1, -1)}, false);
    EXPECT_NEAR(out[0].c0, 53.89f, 0.01f);
    EXPECT_NEAR(out[1].c0, 201.11f, 0.01f);
    EXPECT_EQ(out[2].c0, 255.0f);  // clamped
    for (const auto& v : out) {
        EXPECT_EQ(v.c0, v.c1);
        EXPECT_EQ(v.c1, v.c2);
        EXPECT_EQ(v.x, 1);
        EXPECT_EQ(v.u, 3);  // no environment map: texels unchanged
        EXPECT_EQ(v.q, 0.5f);
    }
    // Just below the clamp, and the float order of the sum.
    const float a = -0.57735f;
    auto edge = shade_triangle({with_normal(a, a, a), with_normal(1, 1, 1), with_normal(0, 0, 0)}, false);
    EXPECT_LT(edge[0].c0, 255.0f);
    EXPECT_GT(edge[0].c0, 254.99f);
    EXPECT_EQ(edge[0].c0, ((1.0f - 0.57735f * ((a + a) + a)) * 255.0f) * 0.5f);
    EXPECT_EQ(edge[1].c0, 0.0f);
    EXPECT_EQ(edge[2].c0, 127.5f);
}

TEST(DosRaster, ShadeTriangleEnvironmentMap) {
    auto out = shade_triangle({with_normal(1, 0, 0), with_normal(0, -1, 0), with_normal(0, 0, 1)}, true);
    EXPECT_EQ(out[0].u, 256.0f);
    EXPECT_EQ(out[0].v, 128.0f);
    EXPECT_EQ(out[1].u, 128.0f);
    EXPECT_EQ(out[1].v, 0.0f);
}

TEST(DosRaster, ProjectQuad) {
    Matrix4 identity{};
    for (int i = 0; i < 4; ++i) identity[i][i] = 1;
    std::array<QuadCorner, 4> corners{};
    corners[0] = {0.5f, 0.25f, 2, 7, 8};
    corners[1] = {0, 0, 1, 0, 0};
    corners[2] = {1, 1, 0, 0, 0};  // level with the eye
    auto out = project_quad(corners, identity, {0, 0, 0}, 1);
    EXPECT_EQ(out[0].x, 880.0f);
    EXPECT_EQ(out[0].y, 360.0f);
    EXPECT_EQ(out[0].q, 1.0f);
    EXPECT_EQ(out[0].u, 7.0f);
    EXPECT_EQ(out[0].v, 8.0f);
    EXPECT_EQ(out[0].c0, 0.0f);
    EXPECT_EQ(out[1].x, 640.0f);
    EXPECT_EQ(out[1].y, 480.0f);
    EXPECT_FALSE(std::isfinite(out[2].x));  // passed on unchecked
    // The matrix's columns move the point: a translation by column 3.
    Matrix4 moved = identity;
    moved[3] = {0.5f, 0.25f, 1, 1};
    auto shifted = project_quad({QuadCorner{0, 0, 1, 0, 0}, {}, {}, {}}, moved, {0, 0, 0}, 1);
    EXPECT_EQ(shifted[0].x, 880.0f);
    EXPECT_EQ(shifted[0].y, 360.0f);
}

TEST(NameCollection, ScriptActorsAndModelNames) {
    olvex::import::kvx::KvxMap map;
    map.sections.resize(3);
    map.sections[0].kind = olvex::import::kvx::SectionKind::Mpob;
    map.sections[0].records = std::vector<olvex::import::kvx::MpobRecord>(2);
    map.sections[1].kind = olvex::import::kvx::SectionKind::Mprp;
    map.sections[2].kind = olvex::import::kvx::SectionKind::Mpob;
    map.sections[2].records = std::vector<olvex::import::kvx::MpobRecord>(1);
    int visited = 0;
    kelva_assets::animation_export::collect_script_actor_names(map, [&](const olvex::import::kvx::MpobRecord&) { ++visited; });
    EXPECT_EQ(visited, 3);

    struct Rec { std::uint32_t kind; std::string name; };
    const std::vector<Rec> recs = {{2, "GUARD"}, {1, "Skip"}, {7, "Boat\xC3\x89"}, {3, "guard"}};
    std::set<std::string> names{"x"};
    kelva_assets::animation_export::collect_lowercase_model_names(
        recs, [](const Rec& r) { return r.kind; }, [](const Rec& r) { return r.name; }, names);
    EXPECT_EQ(names, (std::set<std::string>{"boat\xC3\x89", "guard", "x"}));
}
