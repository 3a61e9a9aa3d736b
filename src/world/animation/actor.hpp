#pragma once
// An actor's animation groups: which group plays, requests that wait for the
// running group, the default group when nothing is asked for, and the values
// scripts read and write. Saved and checkpointed forms live here too.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "assets/animation/animations.hpp"
#include "world/animation/sequence.hpp"

namespace kelva_world::animation::actor {

using sequence::AnimationField;
using sequence::AnimationSequence;
using sequence::AnimationSoundDispatch;
using sequence::AnimationSoundRequest;
using sequence::GroupTable;
using sequence::Result;
using sequence::Value;
using Frame = std::optional<std::uint32_t>;

struct CurrentGroup {
    std::uint16_t index = 0;
    AnimationSequence sequence;
};

struct PendingGroup {
    std::uint16_t index = 0;
    std::uint8_t speed_offset = 0;
    bool operator==(const PendingGroup&) const = default;
};

struct ActorAnimation {
    std::string context;
    std::optional<std::string> failure;
    std::optional<CurrentGroup> current;
    std::optional<std::uint32_t> last_frame;
    std::shared_ptr<const GroupTable> groups;
    std::optional<PendingGroup> pending;
    std::optional<std::uint8_t> max_group;
    std::uint16_t default_group = 0;
    sequence::Vec3i16 last_rotation{};
    bool reverse = false;
    bool transition_gate = false;
    std::uint8_t next_speed = 0;
    std::uint8_t frame_progress = 0;
};

// The install steps that follow finding the actor in the animations document:
// `context` is "world {} actor {}", `actor` the actor's metadata record and
// `max_group` its animation control prefix, when it has one.
Result<ActorAnimation> install_groups(std::string context, const Value& actor, std::optional<std::uint8_t> max_group,
                                      std::uint16_t default_group);

// Installs an actor's groups from the world's animations document.
Result<ActorAnimation> install(const kelva_assets::animation::Animations& document, std::string_view script_name,
                               std::uint16_t default_group);

Result<std::uint8_t> group_speed_base(const ActorAnimation& a, std::uint16_t group);
void request_group(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset);

// The underlying operations take the sequence's callback (null: none).
Result<Frame> step(ActorAnimation& a, std::uint32_t ticks, const AnimationSoundDispatch* callback);
Result<Frame> play_group_animation(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                   std::uint32_t ticks, const AnimationSoundDispatch* callback);
Result<Frame> play_group_animation_restart(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                           std::uint32_t ticks, const AnimationSoundDispatch* callback);
Result<Frame> play_group_from_frame(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset, std::uint8_t n,
                                    const AnimationSoundDispatch* callback);
Result<Frame> set_default_group(ActorAnimation& a, std::uint16_t group, std::uint32_t ticks,
                                const AnimationSoundDispatch* callback);

// Closure forms: the closure sees every request and decides nothing (decision 0).
using SoundClosure = std::function<kelva_base::Status(const AnimationSoundRequest&)>;
AnimationSoundDispatch callback_adapter(SoundClosure closure);
Result<Frame> step_with(ActorAnimation& a, std::uint32_t ticks, SoundClosure closure);
Result<Frame> step_dyn(ActorAnimation& a, std::uint32_t ticks, const AnimationSoundDispatch& callback);
Result<Frame> step_plain(ActorAnimation& a, std::uint32_t ticks);
Result<Frame> play_group_animation_with(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                        std::uint32_t ticks, SoundClosure closure);
Result<Frame> play_group_animation_dyn(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                       std::uint32_t ticks, const AnimationSoundDispatch& callback);
Result<Frame> play_group_animation_plain(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                         std::uint32_t ticks);
Result<Frame> play_group_animation_restart_with(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                                std::uint32_t ticks, SoundClosure closure);
Result<Frame> play_group_from_frame_with(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                         std::uint8_t n, SoundClosure closure);
Result<Frame> set_default_group_with(ActorAnimation& a, std::uint16_t group, std::uint32_t ticks, SoundClosure closure);
Result<Frame> set_default_group_restart(ActorAnimation& a, std::uint16_t group, std::uint32_t ticks, SoundClosure closure);

// Installs with default group 0 and plays it: the new animation and its first frame.
Result<std::pair<ActorAnimation, Frame>> install_and_start(const kelva_assets::animation::Animations& document,
                                                           std::string_view script_name, std::uint32_t ticks,
                                                           const AnimationSoundDispatch* callback);
Result<std::pair<ActorAnimation, Frame>> install_and_start_with(const kelva_assets::animation::Animations& document,
                                                                std::string_view script_name, std::uint32_t ticks,
                                                                SoundClosure closure);

kelva_base::Status write_current_group(ActorAnimation& a, std::uint16_t group);
Result<std::int32_t> read_field(const ActorAnimation& a, AnimationField field, std::size_t axis);
kelva_base::Status write_field(ActorAnimation& a, AnimationField field, std::size_t axis, std::uint16_t value);
kelva_base::Status set_loop_count(ActorAnimation& a, std::uint8_t loops);
kelva_base::Status set_hold(ActorAnimation& a, std::uint8_t delay);
kelva_base::Status release_hold(ActorAnimation& a);
kelva_base::Status set_reverse(ActorAnimation& a, bool reverse);
kelva_base::Status cancel_pending(ActorAnimation& a, std::uint16_t group);

struct AnimationStatus {
    std::int32_t current = -1;  // -1: no group runs
    std::int32_t pending = -1;
    std::uint8_t frame_progress = 0;
};
Result<AnimationStatus> status(const ActorAnimation& a);
Result<std::optional<std::int16_t>> current_command(const ActorAnimation& a);
Result<std::optional<std::size_t>> current_command_count(const ActorAnimation& a);
bool has_animation_id(const ActorAnimation& a, std::uint16_t group);

// The saved form inside the session document.
struct ActorAnimationSnapshot {
    std::uint32_t version = 3;
    std::string context;
    GroupTable groups;
    std::uint16_t default_group = 0;
    std::optional<std::pair<std::uint16_t, sequence::SequenceSnapshot>> current;
    std::optional<PendingGroup> pending;
    std::optional<std::uint8_t> next_speed;
    std::uint8_t frame_progress = 0;
    bool reverse = false;
    std::optional<std::string> failure;
    sequence::Vec3i16 last_rotation{};
    std::optional<std::uint32_t> last_frame;
    std::optional<std::uint8_t> max_group;
};

// Short-lived, in memory: the playing state put back after trying an animation.
struct AnimationCheckpoint {
    std::string context;
    std::optional<CurrentGroup> current;
    std::optional<PendingGroup> pending;
    bool reverse = false;
    std::uint8_t next_speed = 0;
    std::uint8_t frame_progress = 0;
};

ActorAnimationSnapshot capture(const ActorAnimation& a);
// Rebuilds from the world's animations document; refuses a snapshot that does
// not fit the installed groups.
Result<ActorAnimation> restore(const kelva_assets::animation::Animations& document, std::string_view script_name,
                               const ActorAnimationSnapshot& saved);
// Rebuilds from the actor's record as installed now; refuses a snapshot that
// does not fit the installed groups.
Result<ActorAnimation> restore(std::string context, const Value& actor, std::optional<std::uint8_t> max_group,
                               const ActorAnimationSnapshot& saved);
Result<AnimationCheckpoint> checkpoint(const ActorAnimation& a);
kelva_base::Status restore_checkpoint(ActorAnimation& a, const AnimationCheckpoint& saved);

}  // namespace kelva_world::animation::actor
