#pragma once
// Requests to the audio side to play one sound.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/ecs/entity.hpp"
#include "world/animation/sequence.hpp"

namespace kelva_world::sound {

struct SoundOrigin {
    static constexpr std::uint32_t animation = 10;  // sounds at the entity's own position
    std::uint32_t tag = animation;
    std::optional<std::array<float, 3>> position;
};

struct SoundCue {
    SoundOrigin origin;
    kelva_engine::Entity entity;
    animation::sequence::AnimationSoundRequest command;
    std::optional<std::uint8_t> surface;
};

}  // namespace kelva_world::sound
