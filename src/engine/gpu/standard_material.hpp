#pragma once
// The renderer's standard material: the glTF material fields it draws with. Lighting is
// unlit for now; the record already carries what lit shading will read.
#include "engine/assets/image.hpp"
#include "engine/assets/store.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelva_engine::gpu {

enum class AlphaMode : uint8_t { Opaque, Mask, Blend };

struct StandardMaterial {
    std::array<float, 4> base_color{1, 1, 1, 1};
    assets::Handle<assets::Image> base_color_texture;
    std::array<float, 3> emissive{0, 0, 0};
    float perceptual_roughness = 0.5f;
    float metallic = 0.0f;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;  // Mask only
    float specular_transmission = 0.0f;
    bool double_sided = false;
    bool unlit = false;
};

// The standard material's shader modules.
inline constexpr std::string_view standard_shader = "embedded://kelva_engine/standard.glsl";
inline constexpr std::string_view standard_prepass_shader = "embedded://kelva_engine/standard_prepass.glsl";

}  // namespace kelva_engine::gpu
