// labels: gltf readers
#include "formats/gltf/extras.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "fixtures/json_array_form.hpp"
#include "formats/gltf/builder.hpp"
#include "formats/gltf/extras_json.hpp"

namespace {

namespace x = olvex::gltf::extras;
using kelva_base::json::read_document;
using kelva_base::json::to_compact;

// The error text of a read, or "ok".
template <class R>
std::string outcome(const R& r) {
    return r ? std::string("ok") : r.error().text();
}

struct Case {
    const char* text;
    const char* expected;  // "ok" or the whole error text
};

void check(const char* reader, const std::function<std::string(std::string_view)>& read, const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << reader << ": " << c.text;
}

TEST(GltfExtras, LightingReader) {
    check("lighting", [](std::string_view t) { return outcome(x::read_lighting_extras(t)); },
          {
              {R"({"olvex_lighting":{"version":5,"vertices":[[8,1]],"radius_fixed":7,"solid_rgb":[255,255,255]}})", "ok"},
              // Other extras of the primitive are passed over, whatever they hold.
              {R"({"olvex_geometry":{"version":"x"},"olvex_texcoords":[1,[2]],"olvex_admission":null,)"
               R"("olvex_lighting":{"version":5,"vertices":[],"radius_fixed":0}})",
               "ok"},
              {R"({"OLVEX_LIGHTING":{"version":5,"vertices":[],"radius_fixed":0}})",
               "missing field `olvex_lighting` at line 1 column 62"},
              {R"({"olvex_lighting":{"version":5,"vertices":[],"radius_fixed":0,"solid_rgb":[256,0,0]}})",
               "invalid value: integer `256`, expected u8 at line 1 column 78"},
              {R"({"olvex_lighting":{"version":5,"vertices":[],"radius_fixed":0,"solid_rgb":[1,2]}})",
               "invalid length 2, expected an array of length 3 at line 1 column 78"},
              {R"({"olvex_lighting":{"version":5,"vertices":[],"radius_fixed":0,"solid_rgb":[1,2,3,4]}})",
               "trailing characters at line 1 column 82"},
              {R"({"olvex_lighting":{"version":5.0,"vertices":[],"radius_fixed":0}})",
               "invalid type: floating point `5.0`, expected u32 at line 1 column 32"},
              {R"({"olvex_lighting":{"version":-5,"vertices":[],"radius_fixed":0}})",
               "invalid value: integer `-5`, expected u32 at line 1 column 31"},
              {R"({"olvex_lighting":{"version":4294967296,"vertices":[],"radius_fixed":0}})",
               "invalid value: integer `4294967296`, expected u32 at line 1 column 39"},
              {R"({"olvex_lighting":{"version":4294967295,"vertices":[],"radius_fixed":-2147483648}})", "ok"},
              {R"({"olvex_lighting":{"version":1,"vertices":[],"radius_fixed":2147483647}})", "ok"},
              {R"({"olvex_lighting":{"version":1,"vertices":[],"radius_fixed":2147483648}})",
               "invalid value: integer `2147483648`, expected i32 at line 1 column 70"},
              {R"({"olvex_lighting":{"version":1,"vertices":[[1]],"radius_fixed":0}})",
               "invalid length 1, expected an array of length 2 at line 1 column 45"},
              // Positional inputs: four values, the colour as null; three are too few.
              {R"({"olvex_lighting":[5,[],0,null]})", "ok"},
              {R"({"olvex_lighting":[5,[],0]})", "invalid length 3, expected struct Inputs with 4 elements at line 1 column 25"},
              {R"({"olvex_lighting":[5,[],0,null],"olvex_solid_palette":{"version":1,"index":42}})", "ok"},
              {R"({"olvex_lighting":[5,[],0,null],"olvex_solid_palette":{"version":1,"index":256}})",
               "invalid value: integer `256`, expected u8 at line 1 column 78"},
              {R"([[5,[],0,null]])", "invalid length 1, expected struct Extras with 2 elements at line 1 column 14"},
              {R"({"olvex_lighting":{"version":1,"vertices":[],"radius_fixed":0}} {})", "trailing characters at line 1 column 65"},
              {"{\"olvex_lighting\":[5,[],0,null]} \r\n\t", "ok"},
          });
    auto empty = x::read_lighting_extras(R"({"olvex_lighting":[5,[],-3,null]})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->olvex_lighting.vertices.empty());
    EXPECT_EQ(empty->olvex_lighting.radius_fixed, -3);
    EXPECT_FALSE(empty->olvex_lighting.solid_rgb);
    EXPECT_FALSE(empty->olvex_solid_palette);
}

TEST(GltfExtras, GeometryReaderTakesOnlyTheColour) {
    // Lighting inputs that the lighting reader refuses still give their colour.
    const std::string odd = R"({"olvex_lighting":{"version":"five","solid_rgb":[1,2,3],"vertices":{"a":[]}}})";
    EXPECT_EQ(outcome(x::read_lighting_extras(odd)), "invalid type: string \"five\", expected u32 at line 1 column 35");
    auto geometry = x::read_geometry_extras(odd);
    ASSERT_TRUE(geometry) << geometry.error().message();
    EXPECT_EQ(geometry->olvex_lighting.solid_rgb, (x::Rgb{1, 2, 3}));
    check("geometry", [](std::string_view t) { return outcome(x::read_geometry_extras(t)); },
          {
              {R"({"olvex_lighting":{"solid_rgb":null}})", "ok"},
              {R"({"olvex_lighting":{}})", "ok"},
              {R"({"olvex_lighting":null})", "invalid type: null, expected struct Lighting at line 1 column 22"},
              {R"({"olvex_solid_palette":{"version":1,"index":1}})", "missing field `olvex_lighting` at line 1 column 46"},
              {R"({"olvex_lighting":{"solid_rgb":[1,2,3]},"olvex_lighting":{}})",
               "duplicate field `olvex_lighting` at line 1 column 56"},
          });
}

TEST(GltfExtras, FlatTextureAndCoordinateReaders) {
    check("flat", [](std::string_view t) { return outcome(x::read_flat_extras(t)); },
          {
              {R"({"olvex_flat":null})", "ok"},
              {R"({"olvex_render":{"version":1}})", "ok"},
              {R"({"olvex_flat":7})", "invalid type: integer `7`, expected struct Description at line 1 column 15"},
              {R"({"olvex_flat":{"version":1,"dimensions":null,"texture_scale":null,"flags":2,"alpha":300}})", "ok"},
              {R"({"olvex_flat":{"version":1,"dimensions":null,"texture_scale":null,"flags":300,"alpha":0}})",
               "invalid value: integer `300`, expected u8 at line 1 column 77"},
              {R"({"olvex_flat":{"version":1,"dimensions":[4],"texture_scale":1,"flags":1,"alpha":0}})",
               "invalid length 1, expected an array of length 2 at line 1 column 42"},
              {R"({"olvex_flat":[1,null,null,1]})", "invalid length 4, expected struct Description with 5 elements at line 1 column 28"},
          });
    auto flat = x::read_flat_extras(R"({"olvex_flat":[1,[64,32],0.25,3,65535]})");
    ASSERT_TRUE(flat);
    ASSERT_TRUE(flat->olvex_flat);
    EXPECT_EQ(flat->olvex_flat->dimensions, (std::array<std::uint32_t, 2>{64, 32}));
    EXPECT_EQ(flat->olvex_flat->texture_scale, 0.25f);
    EXPECT_EQ(flat->olvex_flat->alpha, 65535);
    EXPECT_FALSE(x::read_flat_extras("{}")->olvex_flat);

    check("texture", [](std::string_view t) { return outcome(x::read_texture_extras(t)); },
          {
              {R"({"olvex_texture_animation":null,"olvex_texture":{"version":1,"chroma_key_rgb":[0,0,0]}})", "ok"},
              {R"({"olvex_texture":{"version":1}})", "missing field `chroma_key_rgb` at line 1 column 29"},
              {R"({"olvex_texture":{"version":1,"chroma_key_rgb":"red"}})",
               "invalid type: string \"red\", expected an array of length 3 at line 1 column 52"},
              {"{}", "missing field `olvex_texture` at line 1 column 1"},
          });

    check("texcoords", [](std::string_view t) { return outcome(x::read_texcoord_extras(t)); },
          {
              {R"({"olvex_texcoords":{"version":1,"pixels":[]}})", "ok"},
              {R"({"olvex_texcoords":{"version":1,"pixels":[[1,2,3]]}})", "trailing characters at line 1 column 48"},
              {R"({"olvex_texcoords":{"version":1,"pixels":[["1",2]]}})",
               "invalid type: string \"1\", expected f32 at line 1 column 46"},
          });
    auto far = x::read_texcoord_extras(R"({"olvex_texcoords":{"version":1,"pixels":[[-0.5,1e40]]}})");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->olvex_texcoords.pixels[0][0], -0.5f);
    EXPECT_TRUE(std::isinf(far->olvex_texcoords.pixels[0][1]));
}

TEST(GltfExtras, PrimitiveMaterialAndAdmissionReaders) {
    check("primitive", [](std::string_view t) { return outcome(x::read_primitive_extras(t)); },
          {
              {R"({"olvex_geometry":{"version":1,"source_vertices":[[3,0],[4,1]]},"other":{"any":[true,null]}})", "ok"},
              {R"({"olvex_lighting":[5,[],0,null]})", "missing field `olvex_geometry` at line 1 column 31"},
              {R"({"olvex_geometry":{"version":1,"source_vertices":[[3]]}})",
               "invalid length 1, expected an array of length 2 at line 1 column 52"},
              {R"({"olvex_geometry":{"version":1.0,"source_vertices":[]}})",
               "invalid type: floating point `1.0`, expected u32 at line 1 column 32"},
          });
    check("material", [](std::string_view t) { return outcome(x::read_material_extras(t)); },
          {
              {R"({"olvex_lighting":[5,[],0,null]})", "ok"},
              {R"({"olvex_texture_animation":null})", "ok"},
              {R"({"olvex_texture_animation":{}})", "missing field `version` at line 1 column 28"},
              {R"({"olvex_texture_animation":{"version":1,"image_name":"TEX007","delay_ms":-1,"textures":[]}})", "ok"},
              {R"({"olvex_texture_animation":{"version":1,"image_name":"TEX007","delay_ms":40000,"textures":[]}})",
               "invalid value: integer `40000`, expected i16 at line 1 column 78"},
              {R"({"olvex_texture_animation":[1,"A",0,[18446744073709551615]]})", "ok"},
          });
    check("admission", [](std::string_view t) { return outcome(x::read_admission_extras(t)); },
          {
              {"{}", "ok"},
              {R"({"olvex_admission":[1,4096,[]]})", "ok"},
              {R"({"olvex_admission":{"version":1,"radius_fixed":1,"polygons":[{"vertices":null,"normal":[1,2]}]}})",
               "invalid length 2, expected an array of length 3 at line 1 column 91"},
              {R"({"olvex_admission":{"version":1,"radius_fixed":1,"polygons":[[[0,1],null]]}})", "ok"},
              {R"({"olvex_admission":{"version":1,"radius_fixed":1,"polygons":[[[0,1]]]}})",
               "invalid length 1, expected struct Polygon with 2 elements at line 1 column 67"},
          });
    auto model = x::read_admission_extras(R"({"olvex_admission":[1,4096,[]]})");
    ASSERT_TRUE(model && model->olvex_admission);
    EXPECT_EQ(model->olvex_admission->radius_fixed, 4096u);
    EXPECT_TRUE(model->olvex_admission->polygons.empty());
}

// The scene builder's extras read back through every reader of a primitive.
TEST(GltfExtras, BuilderOutputReadsBack) {
    using namespace olvex::gltf;
    using namespace olvex::gltf::builder;
    SceneBuilder b(nullptr, false);
    ScenePrimitive model = empty_primitive(PaletteColorKey{9, 8, 7, 42}, true);
    for (int i = 0; i < 3; ++i) {
        model.positions.push_back(Vec3{float(i), 0, 0});
        model.normals.push_back(Vec3{0, 1, 0});
        model.texcoords.push_back(Vec2{0, 0});
        model.indices.push_back(static_cast<std::uint32_t>(i));
    }
    model.sources = {{3, 0}, {4, 0}, {5, 0}};
    model.vertex_flags = {{8, 1}, {8, 1}, {8, 1}};
    model.radius = 77;
    model.admission = AdmissionMetadata{1, 77, {{std::nullopt, Vec3{-0.0f, 0.5f, 1.0f}, 0}, {std::vector<std::uint32_t>{0, 1, 2}, std::nullopt, 1}}};
    ScenePrimitive textured = model;
    textured.material = TextureKey{3, 4};
    textured.vertex_flags.clear();
    textured.sources.clear();
    b.add_mesh({model, textured});
    const std::string flat = b.flat_metadata(302, 5, FlatAttributes{3, 200});
    auto doc = b.finish();
    ASSERT_TRUE(doc);
    const std::string& solid = doc->meshes[0].primitives[0].extras;
    const std::string& mapped = doc->meshes[0].primitives[1].extras;

    auto geometry = x::read_primitive_extras(solid);
    ASSERT_TRUE(geometry) << geometry.error().message();
    EXPECT_EQ(geometry->olvex_geometry,
              (x::geometry::MeshFrameBinding{1, {{3, 0}, {4, 0}, {5, 0}}}));
    auto lighting = x::read_lighting_extras(solid);
    ASSERT_TRUE(lighting) << lighting.error().message();
    EXPECT_EQ(lighting->olvex_lighting, (x::lighting::Inputs{5, {{8, 1}, {8, 1}, {8, 1}}, 77, x::Rgb{9, 8, 7}}));
    EXPECT_EQ(lighting->olvex_solid_palette, (x::lighting::PaletteIndex{1, 42}));
    EXPECT_EQ(x::read_geometry_extras(solid)->olvex_lighting.solid_rgb, (x::Rgb{9, 8, 7}));
    auto admission = x::read_admission_extras(solid);
    ASSERT_TRUE(admission && admission->olvex_admission);
    ASSERT_EQ(admission->olvex_admission->polygons.size(), 2u);
    EXPECT_TRUE(std::signbit((*admission->olvex_admission->polygons[0].normal)[0]));
    EXPECT_EQ(admission->olvex_admission->polygons[1].vertices, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(outcome(x::read_texcoord_extras(solid)).rfind("missing field `olvex_texcoords`", 0), 0u);

    auto coords = x::read_texcoord_extras(mapped);
    ASSERT_TRUE(coords) << coords.error().message();
    EXPECT_EQ(coords->olvex_texcoords.pixels.size(), 3u);
    EXPECT_EQ(outcome(x::read_lighting_extras(mapped)).rfind("missing field `olvex_lighting`", 0), 0u);

    auto flat_extras = x::read_flat_extras("{\"olvex_flat\":" + flat + "}");
    ASSERT_TRUE(flat_extras && flat_extras->olvex_flat) << outcome(flat_extras);
    EXPECT_EQ(flat_extras->olvex_flat->flags, 3);
    EXPECT_EQ(flat_extras->olvex_flat->alpha, 201);  // the writer stores alpha + 1
    EXPECT_FALSE(flat_extras->olvex_flat->dimensions);
}

// Random values with the floats that go wrong first: signed zeros, subnormals, extremes.
class Maker {
public:
    explicit Maker(unsigned seed) : rng_(seed) {}
    std::uint64_t u(std::uint64_t max) { return std::uniform_int_distribution<std::uint64_t>(0, max)(rng_); }
    std::int64_t i(std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_); }
    float f() {
        static constexpr float special[] = {-0.0f, 0.0f, std::numeric_limits<float>::denorm_min(),
                                            -std::numeric_limits<float>::denorm_min(), 1.17549421e-38f,
                                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::lowest(),
                                            0.1f, 1e-7f, 16777217.0f};
        if (u(2) == 0) return special[u(std::size(special) - 1)];
        std::uint32_t bits = static_cast<std::uint32_t>(u(0xFFFFFFFFu));
        float v;
        std::memcpy(&v, &bits, 4);
        return std::isfinite(v) ? v : 1.5f;
    }
    std::string text() {
        static const std::string pieces[] = {"a", "Z9", "\"", "\\", "\n", "\x7f", "é", "𝄞", " "};
        std::string s;
        for (std::uint64_t n = u(6); n > 0; --n) s += pieces[u(std::size(pieces) - 1)];
        return s;
    }
    x::Rgb rgb() { return {std::uint8_t(u(255)), std::uint8_t(u(255)), std::uint8_t(u(255))}; }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u(0xFFFFFFFFu)); }

private:
    std::mt19937_64 rng_;
};

// Written, read back equal; written again byte for byte; the array form reads equal.
template <class T, class F>
void round_trip(const T& record, F read) {
    const std::string text = to_compact(record);
    auto back = read(text);
    ASSERT_TRUE(back) << back.error().message() << "\n" << text;
    EXPECT_EQ(*back, record) << text;
    EXPECT_EQ(to_compact(*back), text);
    const std::string positional = kelva_fixtures::array_form(record);
    auto from_array = read(positional);
    ASSERT_TRUE(from_array) << from_array.error().message() << "\n" << positional;
    EXPECT_EQ(to_compact(*from_array), text);
}

TEST(GltfExtras, RandomRecordsRoundTrip) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Maker m(seed);
        x::geometry::PrimitiveExtras geometry{{m.u32(), {}}};
        for (auto n = m.u(5); n > 0; --n) geometry.olvex_geometry.source_vertices.push_back({m.u32(), m.u32()});
        round_trip(geometry, x::read_primitive_extras);

        x::texture_animation::MaterialExtras material;
        if (seed % 4) {
            material.olvex_texture_animation = x::texture_animation::Description{
                m.u32(), m.text(), static_cast<std::int16_t>(m.i(-32768, 32767)), {m.u(~0ull), m.u(9)}};
        }
        round_trip(material, x::read_material_extras);

        x::admission::Extras admission;
        if (seed % 5) {
            x::admission::Model model{m.u32(), m.u32(), {}};
            for (auto n = m.u(4); n > 0; --n) {
                x::admission::Polygon p;
                if (m.u(3)) p.vertices = std::vector<std::uint64_t>{m.u(~0ull), m.u(100), m.u(7)};
                if (m.u(3)) p.normal = std::array<float, 3>{m.f(), m.f(), m.f()};
                model.polygons.push_back(p);
            }
            admission.olvex_admission = model;
        }
        round_trip(admission, x::read_admission_extras);

        x::flat::Extras flat;
        if (seed % 3) {
            flat.olvex_flat = x::flat::Description{m.u32(), std::nullopt, std::nullopt, std::uint8_t(m.u(255)),
                                                   std::uint16_t(m.u(65535))};
            if (m.u(1)) flat.olvex_flat->dimensions = std::array<std::uint32_t, 2>{m.u32(), m.u32()};
            if (m.u(1)) flat.olvex_flat->texture_scale = m.f();
        }
        round_trip(flat, x::read_flat_extras);

        x::lighting::Extras lighting{{m.u32(), {}, static_cast<std::int32_t>(m.i(INT32_MIN, INT32_MAX)), std::nullopt},
                                     std::nullopt};
        for (auto n = m.u(6); n > 0; --n)
            lighting.olvex_lighting.vertices.push_back({std::uint8_t(m.u(255)), std::uint8_t(m.u(1))});
        if (m.u(1)) lighting.olvex_lighting.solid_rgb = m.rgb();
        if (m.u(1)) lighting.olvex_solid_palette = x::lighting::PaletteIndex{m.u32(), std::uint8_t(m.u(255))};
        round_trip(lighting, x::read_lighting_extras);
        round_trip(x::lighting::Geometry{{lighting.olvex_lighting.solid_rgb}}, x::read_geometry_extras);

        round_trip(x::texture::Extras{{m.u32(), m.rgb()}}, x::read_texture_extras);

        x::texcoords::Extras coords{{m.u32(), {}}};
        for (auto n = m.u(6); n > 0; --n) coords.olvex_texcoords.pixels.push_back({m.f(), m.f()});
        round_trip(coords, x::read_texcoord_extras);
    }
}

}  // namespace
