#pragma once
// The anisotropic-filtering switch: in the modern mode every sRGB image samples with
// anisotropy 16 and linear filters; back in the faithful mode each gets its old sampler again.
#include "engine/assets/image.hpp"
#include "engine/assets/store.hpp"
#include "engine/ecs/system.hpp"
#include "game/fidelity.hpp"

#include <unordered_map>

namespace kelva_render {

// Image id -> the sampler it had before the switch changed it.
using RememberedSamplers =
    std::unordered_map<kelva_engine::assets::AssetId, kelva_engine::assets::ImageSampler, kelva_engine::assets::AssetIdHash>;

void switch_anisotropic_samplers(kelva_game::fidelity::Mode mode,
                                 kelva_engine::assets::Assets<kelva_engine::assets::Image>& images,
                                 RememberedSamplers& remembered);

void apply_anisotropic_samplers(kelva_engine::Res<kelva_game::fidelity::Fidelity> fidelity,
                                kelva_engine::ResMut<kelva_engine::assets::Assets<kelva_engine::assets::Image>> images,
                                kelva_engine::Local<RememberedSamplers> remembered);

}  // namespace kelva_render
