#pragma once
// The fog material extension records, their uniform blocks and the keys that pick a pipeline.
#include "engine/assets/image.hpp"
#include "engine/assets/mesh.hpp"
#include "engine/assets/store.hpp"

#include <array>
#include <cstdint>

namespace kelva_render::fog {

using Vec4 = std::array<float, 4>;
using UVec4 = std::array<uint32_t, 4>;
using Mat4 = std::array<Vec4, 4>;  // four columns

// The fog and lighting block shared by models and terrain: 23 vectors, 368 bytes.
struct SceneFog {
    Vec4 color{};
    Vec4 clipping{};
    std::array<Vec4, 16> table{};  // entry i is component i % 4 of vector i / 4
    Vec4 water{};
    Vec4 ambient{};
    Vec4 directional{};
    Vec4 direction{};
    Vec4 lighting{};
    bool operator==(const SceneFog&) const = default;

    float table_entry(int i) const { return table[i / 4][i % 4]; }
};

struct ModelExtension {
    SceneFog fog;
    Mat4 placement{};
    Vec4 parameters{};
    Vec4 solid_color{};
    Vec4 compositing{};
    Vec4 chroma_key{};
    UVec4 texture_layout{};
    Vec4 texture_scale{};
    bool calm_water = false;
    kelva_engine::assets::Handle<kelva_engine::assets::Image> lights;
};

struct TerrainExtension {
    SceneFog fog;
};

// The shadow twins' extension carries nothing.
struct ShadowExtension {};

inline constexpr size_t scene_fog_size = 368;
inline constexpr size_t model_uniform_size = 544;

// The blocks the shaders read, little-endian whatever the host.
std::array<uint8_t, scene_fog_size> scene_fog_bytes(const SceneFog& fog);
std::array<uint8_t, model_uniform_size> model_uniform_bytes(const ModelExtension& model);

// Pipeline keys: one byte per flag, in this order.
struct ModelKey {
    uint8_t depth_override = 0;
    uint8_t depth_write = 0;
    uint8_t depth_always = 0;
    uint8_t keyed = 0;  // the prepass flag
    uint8_t modern_lighting = 0;
    bool operator==(const ModelKey&) const = default;
};

struct TerrainKey {
    uint8_t modern_lighting = 0;
    bool operator==(const TerrainKey&) const = default;
};

ModelKey model_key(const ModelExtension& model);
TerrainKey terrain_key(const TerrainExtension& terrain);

// The prepared meshes' extra attributes, with their shader locations in each material.
struct PreparedAttribute {
    kelva_engine::assets::MeshVertexAttribute attribute;
    int model_location;    // -1: not used
    int terrain_location;  // -1: not used
};

inline constexpr kelva_engine::assets::MeshVertexAttribute attribute_model_projected{
    "Model_Projected", 83010, kelva_engine::assets::VertexFormat::Float32x4};
inline constexpr kelva_engine::assets::MeshVertexAttribute attribute_terrain_projected{
    "Terrain_Projected", 83001, kelva_engine::assets::VertexFormat::Float32x4};

extern const std::array<PreparedAttribute, 10> prepared_attributes;

}  // namespace kelva_render::fog
