#pragma once
// The animations document whose sequences are played: the asset system's
// default handle (no document) until a world is committed.
#include "assets/animation/animations.hpp"
#include "engine/assets/store.hpp"

namespace kelva_world::animation {

struct AnimationRequest {
    kelva_engine::assets::Handle<kelva_assets::animation::Animations> animations;
};

}  // namespace kelva_world::animation
