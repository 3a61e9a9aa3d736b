// labels: gltf
#include "formats/gltf/builder.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "base/json.hpp"
#include "fixtures/world_builder.hpp"

namespace {

using namespace olvex::gltf;
using namespace olvex::gltf::builder;
using kelva_fixtures::ByteVec;

// A valid 1 x 1 PNG of 85 bytes (odd length).
const ByteVec kTinyPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
    0x00, 0x00, 0x03, 0x74, 0x45, 0x58, 0x74, 0x61, 0x00, 0x62, 0xDC, 0x49, 0xA2, 0x3B, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01,
    0xFF, 0x56, 0xC7, 0x2F, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

ScenePrimitive triangle(MaterialKey key, bool from_model = false) {
    ScenePrimitive p = empty_primitive(key, from_model);
    p.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    p.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    p.texcoords = {{0, 0}, {128, 0}, {0, 128}};
    p.indices = {0, 1, 2};
    for (const auto& v : p.positions) widen_bounds(p, v);
    return p;
}

void put_u32(ByteVec& out, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(v >> (8 * b)));
}
void put_floats(ByteVec& out, std::initializer_list<float> values) {
    for (float f : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put_u32(out, bits);
    }
}

TEST(SceneGlb, GoldenTriangleAfterOddPng) {
    SceneBuilder b(nullptr, false);
    EXPECT_EQ(b.add_png_texture(kTinyPng, b.sampler(false)), 0u);
    EXPECT_EQ(b.add_mesh({triangle(ColorKey{255, 0, 0, 7})}), 0u);
    b.nodes().push_back(Node{.name = "Tri", .mesh = 0});
    auto doc = b.finish();
    ASSERT_TRUE(doc);
    auto glb = write_glb(*doc);
    ASSERT_TRUE(glb);

    const std::string json =
        R"({"asset":{"version":"2.0","generator":"saltmere-preservation 0.12.2"},"scene":0,"scenes":[{"nodes":[1]}],)"
        R"("nodes":[{"name":"Tri","mesh":0},{"name":"Root","children":[0]}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3,"material":0,"mode":4}]}],)"
        R"("accessors":[{"bufferView":1,"byteOffset":0,"componentType":5126,"count":3,"type":"VEC3","min":[0.0,0.0,0.0],"max":[1.0,1.0,0.0]},)"
        R"({"bufferView":2,"byteOffset":0,"componentType":5126,"count":3,"type":"VEC3"},)"
        R"({"bufferView":3,"byteOffset":0,"componentType":5126,"count":3,"type":"VEC2"},)"
        R"({"bufferView":4,"byteOffset":0,"componentType":5125,"count":3,"type":"SCALAR"}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":85},{"buffer":0,"byteOffset":88,"byteLength":36,"target":34962},)"
        R"({"buffer":0,"byteOffset":124,"byteLength":36,"target":34962},{"buffer":0,"byteOffset":160,"byteLength":24,"target":34962},)"
        R"({"buffer":0,"byteOffset":184,"byteLength":12,"target":34963}],"buffers":[{"byteLength":196}],)"
        R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1.0,0.0,0.0,1.0],"metallicFactor":0.0,"roughnessFactor":1.0},"alphaMode":"OPAQUE","doubleSided":false}],)"
        R"("textures":[{"sampler":0,"source":0}],"images":[{"bufferView":0,"mimeType":"image/png"}],)"
        R"("samplers":[{"magFilter":9728,"minFilter":9728,"wrapS":10497,"wrapT":10497}]})";
    const std::size_t json_padded = (json.size() + 3) / 4 * 4;
    ByteVec bin(kTinyPng);
    bin.insert(bin.end(), 3, 0);  // the accessor after the image starts at 88
    put_floats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    put_floats(bin, {0, 0, 1, 0, 0, 1, 0, 0, 1});
    put_floats(bin, {0, 1, 1, 1, 0, 0});  // 1/128 units, v flipped
    put_u32(bin, 0);
    put_u32(bin, 1);
    put_u32(bin, 2);
    ASSERT_EQ(bin.size(), 196u);

    ByteVec expected;
    put_u32(expected, 0x46546C67);
    put_u32(expected, 2);
    put_u32(expected, std::uint32_t(12 + 8 + json_padded + 8 + 196));
    put_u32(expected, std::uint32_t(json_padded));
    put_u32(expected, 0x4E4F534A);
    expected.insert(expected.end(), json.begin(), json.end());
    expected.resize(20 + json_padded, 0x20);
    put_u32(expected, 196);
    put_u32(expected, 0x004E4942);
    expected.insert(expected.end(), bin.begin(), bin.end());
    ASSERT_EQ(glb->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ((*glb)[i], expected[i]) << "byte " << i;
    EXPECT_EQ(*write_glb(*doc), *glb);  // same input, same bytes
    EXPECT_EQ(*write_glb(std::move(*doc)), *glb);  // built inside the document's buffer
}

TEST(SceneGlb, BinChunkPaddedWhileBufferLengthStaysUnpadded) {
    SceneBuilder b(nullptr, true);
    b.add_png_texture(kTinyPng, b.sampler(true));
    b.nodes().push_back(Node{.name = "Only"});
    auto doc = b.finish();
    ASSERT_TRUE(doc);
    const std::string json = document_json(*doc);
    EXPECT_NE(json.find(R"("buffers":[{"byteLength":85}])"), std::string::npos);
    EXPECT_EQ(json.find("extensionsUsed"), std::string::npos);
    EXPECT_EQ(json.find("\"extensions\""), std::string::npos);
    auto glb = write_glb(*doc);
    ASSERT_TRUE(glb);
    const std::uint32_t json_len = (*glb)[12] | ((*glb)[13] << 8);
    const std::size_t bin_at = 20 + json_len;
    EXPECT_EQ((*glb)[bin_at], 88);
    EXPECT_EQ(glb->size() % 4, 0u);
    EXPECT_EQ(glb->back(), 0);
    EXPECT_EQ(*write_glb(std::move(*doc)), *glb);  // the padding too
}

TEST(SceneBuilder, MeshesMaterialsAndRoot) {
    SceneBuilder b(nullptr, false);
    EXPECT_EQ(b.add_mesh({}), 0u);
    EXPECT_EQ(b.add_mesh({triangle(ColorKey{1, 2, 3, 4}), triangle(ColorKey{1, 2, 3, 9}), triangle(NoTextureKey{}),
                          triangle(TextureKey{5, 6}, true), triangle(TerrainTextureKey{5, 6})}),
              1u);
    b.nodes().push_back(Node{.name = "A"});
    b.nodes().push_back(Node{.name = "B"});
    b.nodes().push_back(Node{.name = "C"});
    auto doc = b.finish();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->meshes[0].primitives.empty());
    const auto& p = doc->meshes[1].primitives;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].material, p[1].material);  // one material per colour
    // Without a texture cache both texture kinds fall back to the white default.
    EXPECT_EQ(p[2].material, p[3].material);
    EXPECT_EQ(p[3].material, p[4].material);
    EXPECT_EQ(doc->materials.size(), 2u);
    EXPECT_TRUE(doc->textures.empty());
    EXPECT_EQ(doc->root, 3u);
    EXPECT_EQ(doc->nodes[3].name, "Root");
    EXPECT_EQ(doc->nodes[3].children, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(doc->lights.empty());
    // Model texture without dimensions: 1/16 texel, v flipped; terrain coordinates copied.
    float uv[6];
    std::memcpy(uv, doc->buffer.data() + doc->buffer_views[doc->accessors[p[3].texcoord].buffer_view].offset, 24);
    EXPECT_EQ(uv[2], 8.0f);
    EXPECT_EQ(uv[5], -7.0f);
    std::memcpy(uv, doc->buffer.data() + doc->buffer_views[doc->accessors[p[4].texcoord].buffer_view].offset, 24);
    EXPECT_EQ(uv[2], 128.0f);
    EXPECT_EQ(uv[5], 128.0f);
}

TEST(SceneBuilder, PrimitiveExtras) {
    SceneBuilder b(nullptr, false);
    ScenePrimitive model = triangle(PaletteColorKey{9, 8, 7, 42}, true);
    model.sources = {{3, 0}, {4, 0}, {5, 0}};
    model.vertex_flags = {{8, 1}, {8, 1}, {8, 1}};
    model.radius = 77;
    model.admission = AdmissionMetadata{1, 77, {{std::nullopt, Vec3{-0.0f, 0.5f, 1.0f}, 0}, {std::vector<std::uint32_t>{0, 1, 2}, std::nullopt, 1}}};
    ScenePrimitive textured = triangle(TextureKey{3, 4}, true);
    textured.admission = AdmissionMetadata{1, 5, {}};
    b.add_mesh({model, textured, triangle(TerrainTextureKey{302, 1})});
    auto doc = b.finish();
    ASSERT_TRUE(doc);
    const auto& p = doc->meshes[0].primitives;
    EXPECT_EQ(p[0].extras,
              R"({"olvex_geometry":{"version":1,"source_vertices":[[3,0],[4,0],[5,0]]},)"
              R"("olvex_solid_palette":{"version":1,"index":42},)"
              R"("olvex_lighting":{"version":5,"vertices":[[8,1],[8,1],[8,1]],"radius_fixed":77,"solid_rgb":[9,8,7]},)"
              R"("olvex_admission":{"version":1,"radius_fixed":77,"polygons":[{"source_face":0,"vertices":null,"normal":[-0.0,0.5,1.0]},)"
              R"({"source_face":1,"vertices":[0,1,2],"normal":null}]}})");
    EXPECT_EQ(p[1].extras,
              R"({"olvex_texcoords":{"version":1,"pixels":[[0.0,0.0],[8.0,0.0],[0.0,8.0]]},)"
              R"("olvex_admission":{"version":1,"radius_fixed":5,"polygons":[]}})");
    EXPECT_EQ(p[2].extras, "");
    // A palette colour without a cache still gets its 8 x 8 texture.
    ASSERT_EQ(doc->textures.size(), 1u);
    EXPECT_EQ(doc->materials[p[0].material].texture, std::optional<std::uint32_t>(0));
}

TEST(SceneBuilder, FlatMetadataWithoutCache) {
    SceneBuilder b(nullptr, false);
    EXPECT_EQ(b.flat_metadata(302, 5, std::nullopt),
              R"({"version":1,"texture_id":302,"image_id":5,"dimensions":null,"texture_scale":null,"flags":1,"alpha":255})");
    EXPECT_EQ(b.flat_metadata(302, 5, FlatAttributes{2, 255}),
              R"({"version":1,"texture_id":302,"image_id":5,"dimensions":null,"texture_scale":null,"flags":3,"alpha":256})");
}

TEST(SceneBuilder, BufferPastTheLimitFailsInsteadOfWrapping) {
    SceneBuilder b(nullptr, false, 100);
    b.add_mesh({triangle(ColorKey{1, 1, 1, 1}), triangle(ColorKey{1, 1, 1, 1})});
    auto doc = b.finish();
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().kind(), olvex::OlvexError::Kind::Gltf);
    EXPECT_EQ(doc.error().display().rfind("GLTF error: ", 0), 0u) << doc.error().display();
}

// Scenes with a texture cache: bank images, masks, animation, names and sampler sharing.
struct CachedScene {
    std::map<std::uint16_t, ByteVec> files;
    std::unique_ptr<texture_cache::TextureCache> cache;
    CachedScene() {
        auto animated = kelva_fixtures::pattern_image(7, 2, 2, 1, 1, 3);
        animated.delay_ms = -40;
        animated.frames[2][1] = 0;  // a later frame shows the key colour
        auto masked = kelva_fixtures::pattern_image(8, 2, 2, 0, 1);  // first pixel is index 0
        auto flat = kelva_fixtures::pattern_image(9, 0, 2);  // width 0
        files[12] = kelva_fixtures::texture_bank({kelva_fixtures::pattern_image(1, 4, 2), animated, masked, flat});
        std::map<std::uint16_t, std::span<const std::uint8_t>> spans;
        for (const auto& [n, bytes] : files) spans.emplace(n, bytes);
        olvex::import::col::ColPalette palette;
        palette.entries[0] = {10, 20, 30};
        cache = std::make_unique<texture_cache::TextureCache>(spans, palette);
    }
};

TEST(SceneMaterials, BankImages) {
    CachedScene scene;
    SceneBuilder b(scene.cache.get(), false);
    ASSERT_TRUE(b.textures_enabled());
    b.add_mesh({triangle(TextureKey{12, 1}, true), triangle(TerrainTextureKey{12, 1}), triangle(TextureKey{12, 1}, true),
                triangle(TextureKey{12, 8}, true), triangle(TerrainTextureKey{12, 8}), triangle(TextureKey{12, 7}, true),
                triangle(TextureKey{12, 99}, true), triangle(TextureKey{524, 1}, true), triangle(TextureKey{12, 9}, true)});
    auto doc = b.finish();
    ASSERT_TRUE(doc);
    const auto& p = doc->meshes[0].primitives;
    const auto& m = doc->materials;
    // Model and terrain use of one image: two textures, two materials, two samplers.
    EXPECT_NE(p[0].material, p[1].material);
    EXPECT_EQ(p[0].material, p[2].material);
    EXPECT_NE(m[p[0].material].texture, m[p[1].material].texture);
    EXPECT_EQ(doc->samplers.size(), 2u);
    EXPECT_EQ(doc->textures[*m[p[0].material].texture].sampler, 0u);
    EXPECT_EQ(doc->samplers[doc->textures[*m[p[1].material].texture].sampler].wrap, kMirroredRepeat);
    EXPECT_EQ(m[p[0].material].name, std::optional<std::string>("TEXQVB.012 / TEX001 (image 1)"));
    EXPECT_EQ(m[p[0].material].extras, R"({"olvex_texture":{"version":1,"chroma_key_rgb":[10,20,30]}})");
    EXPECT_FALSE(m[p[0].material].masked);
    // Index 0 in frame 0 masks the model texture, never the terrain one.
    EXPECT_TRUE(m[p[3].material].masked);
    EXPECT_FALSE(m[p[4].material].masked);
    // Three frames that all convert: three textures, the first the base colour; masked by frame 2.
    const Material& anim = m[p[5].material];
    EXPECT_TRUE(anim.masked);
    const std::string t0 = std::to_string(*anim.texture);
    EXPECT_EQ(anim.extras, R"({"olvex_texture_animation":{"version":1,"image_name":"TEX007","delay_ms":-40,"textures":[)" +
                               t0 + "," + std::to_string(*anim.texture + 1) + "," + std::to_string(*anim.texture + 2) +
                               R"(]},"olvex_texture":{"version":1,"chroma_key_rgb":[10,20,30]}})");
    // A missing image falls back to white without a name; bank 524 is served by 12.
    EXPECT_EQ(m[p[6].material].texture, std::nullopt);
    EXPECT_EQ(m[p[6].material].name, std::nullopt);
    EXPECT_EQ(m[p[7].material].name, std::optional<std::string>("TEXQVB.012 / TEX001 (image 1)"));
    EXPECT_EQ(scene.cache->referenced_images().size(), 6u);
    EXPECT_EQ(scene.cache->referenced_images().at({12, 1}), "model texture");
    // Texture coordinates divide by 16 x the image size (4 x 2).
    float uv[6];
    std::memcpy(uv, doc->buffer.data() + doc->buffer_views[doc->accessors[p[0].texcoord].buffer_view].offset, 24);
    EXPECT_EQ(uv[2], 2.0f);
    EXPECT_EQ(uv[5], -3.0f);
    // A zero width divides by 16, not by 0; the image itself cannot be encoded.
    std::memcpy(uv, doc->buffer.data() + doc->buffer_views[doc->accessors[p[8].texcoord].buffer_view].offset, 24);
    EXPECT_EQ(uv[2], 8.0f);
    EXPECT_EQ(uv[5], 1.0f - 128.0f / 32.0f);
    EXPECT_EQ(m[p[8].material].texture, std::nullopt);
    EXPECT_EQ(b.flat_metadata(12, 1, std::nullopt),
              R"({"version":1,"texture_id":12,"image_id":1,"dimensions":[4,2],"texture_scale":1.0,"flags":1,"alpha":255})");
}

}  // namespace
