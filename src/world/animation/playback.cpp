#include "world/animation/playback.hpp"

#include "assets/animation/loader.hpp"
#include "assets/animation/lookups.hpp"
#include "engine/assets/module.hpp"
#include "engine/log.hpp"
#include "world/lifecycle/lifecycle.hpp"

namespace kelva_world::animation {

using kelva_assets::animation::Animations;

void AnimationPlugin::build(kelva_engine::App& app) {
    kelva_engine::assets::register_loadable_asset<Animations>(app);
    kelva_engine::assets::register_asset_loader<Animations>(
        app, std::string(kelva_assets::animation::AnimationLoader::type_name),
        {std::string(kelva_assets::animation::AnimationLoader::extension)},
        &kelva_assets::animation::AnimationLoader::load);
    app.init_resource<AnimationRequest>();
    app.add_message<playback::AnimationTick>();
    app.add_systems(kelva_engine::Update, KELVA_SYSTEM(kelva_world::animation::playback::advance)
                                              .in_set(animation_systems_set())
                                              .after(lifecycle::world_change_set()));
}

}  // namespace kelva_world::animation

namespace kelva_world::animation::playback {

using kelva_engine::Entity;
using kelva_engine::Mut;

void advance(kelva_engine::Res<AnimationRequest> request,
             kelva_engine::Res<kelva_engine::assets::Assets<Animations>> documents,
             kelva_engine::MessageReader<AnimationTick> ticks, std::optional<kelva_engine::MessageWriter<sound::SoundCue>> cues,
             kelva_engine::Query<Entity, Mut<AnimationPlayback>, const SoundSurface*> playbacks,
             kelva_engine::Commands commands) {
    const auto& requested = request->animations;
    // Playbacks made for another document leave with their poses.
    playbacks.each([&](Entity e, Mut<AnimationPlayback> playback, const SoundSurface*) {
        if (!(playback.get().animations == requested)) commands.entity(e).remove<AnimationPlayback, AnimationPose>();
    });
    for (const AnimationTick& tick : ticks.read()) {
        playbacks.each([&](Entity e, Mut<AnimationPlayback> playback, const SoundSurface* surface) {
            if (!(playback.get().animations == requested)) return;
            // Still loading, failed, or the default handle: these ticks are lost for it.
            const Animations* document = requested ? documents->get(requested.id()) : nullptr;
            if (!document) return;
            AnimationPlayback& p = playback.get_mut();
            sequence::AnimationSoundDispatch sink = [&](const sequence::AnimationSoundRequest& command)
                -> kelva_base::Result<std::uint8_t> {
                sound::SoundCue cue;
                cue.entity = e;
                cue.command = command;
                if (surface) cue.surface = surface->value;
                (*cues).write(std::move(cue));
                return std::uint8_t{0};
            };
            std::uint8_t frame_counter = 0;
            auto fail = [&](const kelva_base::Error& error) {
                kelva_engine::log_error("kelva_world::animation::playback", "world {} actor {}: {}", document->world,
                                        p.actor_name, error.chained());
                commands.entity(e).remove<AnimationPlayback>();
            };
            auto stepped = sequence::step(p.sequence, tick.count, false, cues ? &sink : nullptr, frame_counter, false);
            if (!stepped.ok()) return fail(stepped.error());
            if (*stepped) {
                auto pose = kelva_assets::animation::metadata_raan_entry(*document, p.actor_name, **stepped);
                if (!pose.ok()) return fail(pose.error());
                commands.entity(e).insert(AnimationPose{std::move(pose->model), pose->frame});
            } else if (p.sequence.ended) {
                commands.entity(e).remove<AnimationPlayback>();
            }
        });
    }
}

}  // namespace kelva_world::animation::playback
