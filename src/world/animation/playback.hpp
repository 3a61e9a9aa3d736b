#pragma once
// Playback of animation sequences on actor entities. Each tick message steps every
// playback of the requested document; frames become poses, sound requests become cues.
// Nothing in the program attaches playbacks or writes ticks yet.
#include <cstdint>
#include <optional>
#include <string>

#include "assets/animation/animations.hpp"
#include "engine/app/app.hpp"
#include "engine/app/module.hpp"
#include "engine/assets/store.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/schedule.hpp"
#include "world/animation/request.hpp"
#include "world/animation/sequence.hpp"
#include "world/sound/cue.hpp"

namespace kelva_world::animation {

// The pose to show: a model and one of its frames.
struct AnimationPose {
    std::string model;
    std::uint64_t frame = 0;
    bool operator==(const AnimationPose&) const = default;
};

// The entity's row of surface sounds, passed on with its cues.
struct SoundSurface {
    std::uint8_t value = 0;
};

inline kelva_engine::SystemSet animation_systems_set() { return kelva_engine::SystemSet("AnimationSystems"); }

class AnimationPlugin : public kelva_engine::Module {
public:
    void build(kelva_engine::App& app) override;
};

}  // namespace kelva_world::animation

namespace kelva_world::animation::playback {

struct AnimationPlayback {
    std::string actor_name;
    sequence::AnimationSequence sequence;
    kelva_engine::assets::Handle<kelva_assets::animation::Animations> animations;
};

struct AnimationTick {
    std::uint32_t count = 0;
};

void advance(kelva_engine::Res<AnimationRequest> request,
             kelva_engine::Res<kelva_engine::assets::Assets<kelva_assets::animation::Animations>> documents,
             kelva_engine::MessageReader<AnimationTick> ticks,
             std::optional<kelva_engine::MessageWriter<sound::SoundCue>> cues,
             kelva_engine::Query<kelva_engine::Entity, kelva_engine::Mut<AnimationPlayback>, const SoundSurface*> playbacks,
             kelva_engine::Commands commands);

}  // namespace kelva_world::animation::playback
