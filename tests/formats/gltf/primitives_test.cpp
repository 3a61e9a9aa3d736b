// labels: models
#include "formats/gltf/primitives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json.hpp"
#include "fixtures/model3d_writer.hpp"

namespace {

using namespace olvex::gltf;
using olvex::import::model3d::Face;
using olvex::import::model3d::FaceVertex;
using olvex::import::model3d::Model3d;
using olvex::import::model3d::SolidColor;
using olvex::import::model3d::TextureRef;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Face face_of(std::vector<std::uint32_t> corners, olvex::import::model3d::TextureData texture = SolidColor{3},
             std::uint8_t tex_hi = 0) {
    Face f;
    std::int32_t u = 0;
    for (std::uint32_t c : corners) {
        f.corners.push_back(FaceVertex{c, u, -u});
        u += 10;
    }
    f.vertex_count = static_cast<std::uint8_t>(corners.size());
    f.texture_data = texture;
    f.tex_hi = tex_hi;
    return f;
}

Model3d square_model() {
    Model3d m;
    m.vertices = {{0, 0, 0}, {20, 0, 0}, {20, 40, 0}, {0, 40, 60}};
    m.header.radius = 0x500;
    return m;
}

bool same_bits(float a, float b) { return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b))); }

TEST(ModelPrimitives, QuadBecomesTwoTrianglesWithItsAdmissionPolygon) {
    Model3d m = square_model();
    m.faces = {face_of({0, 1, 2, 3}, SolidColor{3}, 70)};
    m.face_normals = {{0, 0, 1}};
    const auto prims = build_model_primitives(m, std::nullopt, true);
    ASSERT_EQ(prims.size(), 1u);
    const PrimitiveBuffers& p = prims[0];
    EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    // Triangles (0, 1, 2) and (0, 2, 3), positions negated in x and y and divided by 20.
    const std::vector<Vec3> expected = {{-0.0f, -0.0f, 0}, {-1, -0.0f, 0}, {-1, -2, 0},
                                        {-0.0f, -0.0f, 0}, {-1, -2, 0},    {-0.0f, -2, 3}};
    EXPECT_EQ(p.positions, expected);
    EXPECT_EQ(p.texcoords[5], (Vec2{30, -30}));
    EXPECT_EQ(p.vertex_flags[0], (std::array<std::uint8_t, 2>{24, 1}));  // 70 * 4 mod 256, solid
    EXPECT_TRUE(p.sources.empty());
    ASSERT_TRUE(p.admission.has_value());
    EXPECT_EQ(p.admission->radius_fixed, 0x500u);
    EXPECT_EQ(p.radius, 0x500u);
    ASSERT_EQ(p.admission->polygons.size(), 1u);
    EXPECT_EQ(p.admission->polygons[0].vertices, (std::vector<std::uint32_t>{0, 1, 2, 5}));
    EXPECT_EQ(p.admission->polygons[0].normal, (Vec3{-0.0f, -0.0f, 1}));
    EXPECT_EQ(p.bounds_min, (Vec3{-1, -2, 0}));
    EXPECT_EQ(p.bounds_max, (Vec3{0, 0, 3}));
    EXPECT_TRUE(p.from_model);
    EXPECT_EQ(p.material, (MaterialKey{ColorKey{128, 128, 128, 3}}));
}

TEST(ModelPrimitives, NoVerticesNoPrimitives) {
    Model3d m;
    m.faces = {face_of({0, 1, 2})};
    EXPECT_TRUE(build_model_primitives(m, std::nullopt, true).empty());
}

TEST(ModelPrimitives, SkippedTrianglesAndShortFaces) {
    Model3d m = square_model();
    // Face 0: two corners (nothing). Face 1: third corner out of range (4 == vertex count).
    // Face 2: a quad whose second triangle is out of range: corner 3 never gets a vertex.
    m.faces = {face_of({0, 1}), face_of({0, 1, 4}), face_of({0, 1, 2, 9}), face_of({1, 2, 3})};
    const auto prims = build_model_primitives(m, std::nullopt, false);
    ASSERT_EQ(prims.size(), 1u);
    const auto& polygons = prims[0].admission->polygons;
    ASSERT_EQ(polygons.size(), 3u);  // the two-corner face has none
    EXPECT_EQ(polygons[0].source_face, 1u);
    EXPECT_FALSE(polygons[0].vertices.has_value());
    EXPECT_EQ(polygons[1].source_face, 2u);
    EXPECT_FALSE(polygons[1].vertices.has_value());
    EXPECT_EQ(polygons[2].vertices, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(prims[0].indices.size(), 6u);
    EXPECT_FALSE(polygons[2].normal.has_value());  // no face normals in the model
    EXPECT_EQ(prims[0].normals[0], (Vec3{0, 0, 1}));
}

TEST(ModelPrimitives, ShortFacesStillAdvanceTheNormalIndexPosition) {
    Model3d m = square_model();
    m.faces = {face_of({0, 1}), face_of({1, 2, 3})};
    m.vertex_normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    // Positions 0 and 1 belong to the two-corner face; the triangle reads 2, 3, 4.
    m.normal_indices = {0, 0, 2, olvex::import::model3d::kNoNormal, 1};
    m.face_normals = {{9, 9, 9}, {0, 0, -1}};
    const auto prims = build_model_primitives(m, std::nullopt, true);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].normals[0], (Vec3{-0.0f, -0.0f, 2}));   // not normalised
    EXPECT_EQ(prims[0].normals[1], (Vec3{-0.0f, -0.0f, -1}));  // "none" falls back to the face normal
    EXPECT_EQ(prims[0].normals[2], (Vec3{-0.0f, -1, 0}));
}

TEST(ModelPrimitives, VertexNormalChoiceTable) {
    struct Case {
        const char* what;
        Vec3 vertex_normal;
        bool use_vertex_normal;
    };
    const Case cases[] = {
        {"unit", {0, 1, 0}, true},
        {"zero", {0, 0, 0}, false},
        {"subnormal length", {1e-30f, 0, 0}, false},
        {"infinite length", {3e30f, 0, 0}, false},
        {"NaN", {kNaN, 0, 0}, false},
        {"long", {0, 3, 4}, true},
    };
    for (const Case& c : cases) {
        Model3d m = square_model();
        m.faces = {face_of({0, 1, 2})};
        m.face_normals = {{1, 0, 0}};
        m.vertex_normals = {c.vertex_normal, c.vertex_normal, c.vertex_normal};
        const auto prims = build_model_primitives(m, std::nullopt, true);
        const Vec3 expected = c.use_vertex_normal ? Vec3{-c.vertex_normal[0] + 0.0f, -c.vertex_normal[1], c.vertex_normal[2]}
                                                  : Vec3{-1, -0.0f, 0};
        EXPECT_EQ(prims[0].normals[0], expected) << c.what;
    }
    // Without normal indices, the corner's vertex index selects; beyond the list the face normal is used.
    Model3d m = square_model();
    m.faces = {face_of({0, 1, 3})};
    m.vertex_normals = {{0, 0, 1}, {0, 0, 2}};
    const auto prims = build_model_primitives(m, std::nullopt, true);
    EXPECT_EQ(prims[0].normals[1], (Vec3{-0.0f, -0.0f, 2}));
    EXPECT_EQ(prims[0].normals[2], (Vec3{0, 0, 1}));
}

TEST(ModelPrimitives, NonFiniteValuesAreSanitised) {
    Model3d m = square_model();
    m.vertices[1] = {kNaN, kNaN, kNaN};
    m.faces = {face_of({0, 1, 2}), face_of({0, 2, 3})};
    m.face_normals = {{kNaN, kNaN, kNaN}, {kInf, 0, 1}};
    const auto prims = build_model_primitives(m, std::nullopt, true);
    ASSERT_EQ(prims.size(), 1u);
    const auto& p = prims[0];
    EXPECT_TRUE(same_bits(p.positions[1][0], -0.0f));
    EXPECT_TRUE(same_bits(p.positions[1][1], -0.0f));
    EXPECT_TRUE(same_bits(p.positions[1][2], 0.0f));
    EXPECT_TRUE(same_bits(p.normals[0][0], -0.0f));
    EXPECT_TRUE(same_bits(p.normals[0][2], 0.0f));
    // The infinite face normal still shades the vertices but gives no admission normal.
    EXPECT_EQ(p.normals[3], (Vec3{-kInf, -0.0f, 1}));
    EXPECT_FALSE(p.admission->polygons[0].normal.has_value());
    EXPECT_FALSE(p.admission->polygons[1].normal.has_value());
}

TEST(ModelPrimitives, MaterialsByPaletteAndSwitch) {
    std::array<std::uint8_t, 768> palette{};
    palette[3 * 3] = 10, palette[3 * 3 + 1] = 20, palette[3 * 3 + 2] = 30;
    Model3d m = square_model();
    m.faces = {face_of({0, 1, 2}, SolidColor{3}), face_of({0, 1, 2}, TextureRef{5, 1}),
               face_of({0, 1, 2}, TextureRef{2, 9}), face_of({0, 1, 2}, TextureRef{2, 4})};
    struct Case {
        const char* what;
        bool with_palette;
        bool keep;
        std::vector<MaterialKey> keys;
    };
    const Case cases[] = {
        {"palette, textures", true, true,
         {PaletteColorKey{10, 20, 30, 3}, TextureKey{2, 4}, TextureKey{2, 9}, TextureKey{5, 1}}},
        {"palette, placeholders", true, false, {ColorKey{10, 20, 30, 3}, NoTextureKey{}}},
        {"grey, textures", false, true, {ColorKey{128, 128, 128, 3}, TextureKey{2, 4}, TextureKey{2, 9}, TextureKey{5, 1}}},
        {"grey, placeholders", false, false, {ColorKey{128, 128, 128, 3}, NoTextureKey{}}},
    };
    for (const Case& c : cases) {
        const auto prims = build_model_primitives(m, c.with_palette ? std::optional<Palette>(Palette(palette)) : std::nullopt, c.keep);
        std::vector<MaterialKey> keys;
        for (const auto& p : prims) keys.push_back(p.material);
        EXPECT_EQ(keys, c.keys) << c.what;
        if (!c.keep) {
            EXPECT_EQ(prims.back().indices.size(), 9u) << c.what;  // three textured faces in one primitive
            EXPECT_EQ(prims.back().vertex_flags[0][1], 0) << c.what;
        }
    }
    // Key order across variants.
    EXPECT_LT(MaterialKey(ColorKey{255, 255, 255, 255}), MaterialKey(PaletteColorKey{0, 0, 0, 0}));
    EXPECT_LT(MaterialKey(PaletteColorKey{255, 255, 255, 255}), MaterialKey(TextureKey{0, 0}));
    EXPECT_LT(MaterialKey(TextureKey{0xFFFF, 255}), MaterialKey(TerrainTextureKey{0, 0}));
    EXPECT_LT(MaterialKey(TerrainTextureKey{0xFFFF, 255}), MaterialKey(NoTextureKey{}));
    EXPECT_LT(MaterialKey(TextureKey{1, 200}), MaterialKey(TextureKey{2, 0}));
}

TEST(ModelPrimitives, AnimatedModelsRecordSources) {
    Model3d m = square_model();
    m.faces = {face_of({3, 1, 2}), face_of({0, 1, 2})};
    m.header.num_frames = 1;
    EXPECT_TRUE(build_model_primitives(m, std::nullopt, true)[0].sources.empty());
    m.header.num_frames = 2;
    const auto prims = build_model_primitives(m, std::nullopt, true);
    EXPECT_EQ(prims[0].sources,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
}

TEST(ModelPrimitives, AdmissionJson) {
    AdmissionMetadata meta{1, 1280, {AdmissionPolygon{std::vector<std::uint32_t>{0, 1, 2, 5}, Vec3{-1, 2.5f, 0.5f}, 4},
                                     AdmissionPolygon{std::nullopt, std::nullopt, 7}}};
    const std::string text = kelva_base::json::to_compact(to_json(meta));
    EXPECT_EQ(text,
              "{\"version\":1,\"radius_fixed\":1280,\"polygons\":[{\"source_face\":4,\"vertices\":[0,1,2,5],"
              "\"normal\":[-1.0,2.5,0.5]},{\"source_face\":7,\"vertices\":null,\"normal\":null}]}");
}

TEST(ModelPrimitives, ParallelConversionKeepsInputOrder) {
    std::vector<NamedModel> models;
    for (int i = 0; i < 40; ++i) {
        Model3d m = square_model();
        for (int k = 0; k <= i % 5; ++k) m.faces.push_back(face_of({0, 1, 2}, TextureRef{std::uint16_t(k), 0}));
        models.emplace_back("model" + std::to_string(i), m);
    }
    const auto out = build_primitives_parallel(models, std::nullopt, true);
    ASSERT_EQ(out.size(), models.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        EXPECT_EQ(out[i].first, models[i].first);
        const auto single = build_model_primitives(models[i].second, std::nullopt, true);
        ASSERT_EQ(out[i].second.size(), single.size());
        EXPECT_EQ(out[i].second.size(), i % 5 + 1);
        for (std::size_t k = 0; k < single.size(); ++k) EXPECT_EQ(out[i].second[k].positions, single[k].positions);
    }
}

TEST(ModelPrimitives, CornerVertices) {
    EXPECT_EQ(collect_corner_vertices({0u, 1u, 2u}), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_FALSE(collect_corner_vertices({0u, std::nullopt, 2u}).has_value());
    EXPECT_EQ(collect_corner_vertices({}), (std::vector<std::uint32_t>{}));
}

}  // namespace
