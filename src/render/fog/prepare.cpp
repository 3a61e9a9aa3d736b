#include "render/fog/prepare.hpp"

namespace kelva_render::fog {

using kelva_engine::gpu::BindGroupLayoutDesc;

std::optional<PreparedModel> prepare_model(const ModelMaterial& material,
                                           const std::function<bool(kelva_engine::assets::AssetId)>& image_on_gpu) {
    const ModelExtension& m = material.extension;
    if (!m.lights || !image_on_gpu(m.lights.id())) return std::nullopt;
    return PreparedModel{model_uniform_bytes(m), m.lights.id(), model_key(m)};
}

PreparedTerrain prepare_terrain(const TerrainMaterial& material) {
    return {scene_fog_bytes(material.extension.fog), terrain_key(material.extension)};
}

BindGroupLayoutDesc model_bind_group_layout() {
    return {"ModelExtension",
            {{50, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
              VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT},
             {51, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT}}};
}

BindGroupLayoutDesc terrain_bind_group_layout() {
    return {"TerrainExtension",
            {{50, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
              VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT}}};
}

BindGroupLayoutDesc shadow_bind_group_layout() { return {"ShadowExtension", {}}; }

}  // namespace kelva_render::fog
