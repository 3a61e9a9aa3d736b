#pragma once
// Preparing the render world's copies of model and terrain materials: their blocks, the light
// image they bind and their pipeline keys; and the material bind-group layouts.
#include "engine/gpu/pipeline.hpp"
#include "engine/gpu/render_world.hpp"
#include "render/fog/extension.hpp"
#include "render/material.hpp"

#include <functional>
#include <optional>

namespace kelva_render::fog {

using ModelMaterial = ExtendedMaterial<ModelExtension>;
using TerrainMaterial = ExtendedMaterial<TerrainExtension>;
using ShadowMaterial = ExtendedMaterial<ShadowExtension>;

struct PreparedModel {
    std::array<uint8_t, model_uniform_size> uniform;
    kelva_engine::assets::AssetId lights;
    ModelKey key;
};

struct PreparedTerrain {
    std::array<uint8_t, scene_fog_size> uniform;
    TerrainKey key;
};

// Nullopt while the light image is not on the GPU yet: the material waits, it does not fail.
std::optional<PreparedModel> prepare_model(const ModelMaterial& material,
                                           const std::function<bool(kelva_engine::assets::AssetId)>& image_on_gpu);
PreparedTerrain prepare_terrain(const TerrainMaterial& material);

// Material bind-group layouts, per-material form (labelled with the extension's name).
kelva_engine::gpu::BindGroupLayoutDesc model_bind_group_layout();
kelva_engine::gpu::BindGroupLayoutDesc terrain_bind_group_layout();
kelva_engine::gpu::BindGroupLayoutDesc shadow_bind_group_layout();

using kelva_engine::gpu::material_bind_group;

}  // namespace kelva_render::fog
