#pragma once
// Pipeline specialisation of the model and terrain materials: shader defines, the prepared
// meshes' extra attributes and the flats' depth state, from the material key and the mesh.
#include "base/error.hpp"
#include "engine/assets/mesh.hpp"
#include "engine/gpu/pipeline.hpp"
#include "render/fog/extension.hpp"

namespace kelva_render::fog {

// Defines the renderer sets on a prepass pipeline's vertex stage, and on one that writes normals.
inline constexpr std::string_view prepass_define = "PREPASS_PIPELINE";
inline constexpr std::string_view normal_prepass_define = "NORMAL_PREPASS";

kelva_base::Status specialize_model(kelva_engine::gpu::PipelineDesc& desc,
                                    const kelva_engine::assets::MeshVertexBufferLayout& layout, const ModelKey& key);
kelva_base::Status specialize_terrain(kelva_engine::gpu::PipelineDesc& desc,
                                      const kelva_engine::assets::MeshVertexBufferLayout& layout, const TerrainKey& key);

}  // namespace kelva_render::fog
