#include "render/fog/extension.hpp"

#include <cmath>
#include <cstring>

namespace kelva_render::fog {

using kelva_engine::assets::VertexFormat;

const std::array<PreparedAttribute, 10> prepared_attributes = {{
    {attribute_model_projected, 6, -1},
    {attribute_terrain_projected, -1, 8},
    {{"Terrain_Red", 83002, VertexFormat::Sint32x4}, 7, 9},
    {{"Terrain_Green", 83003, VertexFormat::Sint32x4}, 8, 10},
    {{"Terrain_Blue", 83004, VertexFormat::Sint32x4}, 9, 11},
    {{"Terrain_Texture0", 83005, VertexFormat::Uint32x4}, 10, 4},
    {{"Terrain_Texture1", 83006, VertexFormat::Uint32x4}, 11, 12},
    {{"Terrain_Texture2", 83007, VertexFormat::Uint32x4}, 12, 13},
    {{"Terrain_Texture3", 83008, VertexFormat::Uint32x4}, 13, 14},
    {{"Terrain_Texture4", 83009, VertexFormat::Uint32x4}, 14, 15},
}};

namespace {

struct Writer {
    uint8_t* out;
    size_t at = 0;
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at++] = uint8_t(v >> (8 * i));
    }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void vec(const Vec4& v) {
        for (float f : v) f32(f);
    }
    void fog(const SceneFog& f) {
        vec(f.color);
        vec(f.clipping);
        for (auto& t : f.table) vec(t);
        vec(f.water);
        vec(f.ambient);
        vec(f.directional);
        vec(f.direction);
        vec(f.lighting);
    }
};

}  // namespace

std::array<uint8_t, scene_fog_size> scene_fog_bytes(const SceneFog& fog) {
    std::array<uint8_t, scene_fog_size> out{};
    Writer w{out.data()};
    w.fog(fog);
    return out;
}

std::array<uint8_t, model_uniform_size> model_uniform_bytes(const ModelExtension& m) {
    std::array<uint8_t, model_uniform_size> out{};
    Writer w{out.data()};
    w.fog(m.fog);
    for (auto& column : m.placement) w.vec(column);
    w.vec(m.parameters);
    w.vec(m.solid_color);
    w.vec(m.compositing);
    w.vec(m.chroma_key);
    for (uint32_t v : m.texture_layout) w.u32(v);  // bit for bit, never through a float
    w.vec(m.texture_scale);
    w.vec({m.calm_water ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f});
    return out;
}

ModelKey model_key(const ModelExtension& m) {
    // The flat's depth mode: y clamped to 0..65535 and truncated (a NaN counts as 0).
    float y = m.compositing[1];
    uint32_t n = !(y > 0.0f) ? 0u : y >= 65535.0f ? 65535u : uint32_t(y);
    bool flat = m.compositing[0] >= 0.0f;
    ModelKey k;
    k.depth_override = flat;
    k.depth_write = (n & 0x200) == 0;
    k.depth_always = (n & 0x100) != 0;
    k.keyed = m.chroma_key[3] != 0.0f;
    k.modern_lighting = m.fog.lighting[0] != 0.0f && m.compositing[0] < 0.0f;
    return k;
}

TerrainKey terrain_key(const TerrainExtension& t) { return {uint8_t(t.fog.lighting[0] != 0.0f)}; }

}  // namespace kelva_render::fog
