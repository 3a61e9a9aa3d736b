#pragma once
// Animation groups as small programs: a group record (JSON) decodes into
// commands, and a sequence steps through them by game ticks to the frame to show.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"

namespace kelva_world::animation::sequence {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::json::Value;

// Group index to group record, shared read-only by an actor and its sequences.
using GroupTable = std::map<std::uint16_t, Value>;

enum class VectorTarget : std::uint8_t { Position, Rotation };

namespace command {
struct ShowFrame { std::uint32_t frame_reference; };
struct End {};
struct Loop { std::uint64_t target; };
struct ExitJump { std::uint64_t target; };
struct Sound { std::optional<std::int64_t> sound_param, volume_shift; };
struct SuppressTranslation {};
struct SetVector { VectorTarget target; std::int32_t x, y, z; };
struct SetAxis { VectorTarget target; std::uint32_t axis; std::int32_t value; };
struct ChangeGroup { std::uint32_t target_group, target_frame; };
struct Event { std::uint32_t value; };
struct Delay { std::uint8_t value; };
struct SetRepeat { std::int64_t value; };
struct RepeatJump { std::uint64_t target; };
struct Transition { std::uint32_t trigger_mask, target_group; };
struct Unsupported { std::uint8_t opcode; };
}  // namespace command

using SequenceCommand =
    std::variant<command::ShowFrame, command::End, command::Loop, command::ExitJump, command::Sound,
                 command::SuppressTranslation, command::SetVector, command::SetAxis, command::ChangeGroup,
                 command::Event, command::Delay, command::SetRepeat, command::RepeatJump, command::Transition,
                 command::Unsupported>;

struct AnimationSoundRequest {
    enum class Kind : std::uint16_t { Transition = 0, Event = 1, Effect = 2, Finished = 3, Abandoned = 4 };
    Kind kind = Kind::Finished;
    std::uint32_t trigger_mask = 0, target = 0;  // Transition
    std::uint32_t value = 0;                     // Event
    std::int16_t effect = 0;                     // Effect
    std::int32_t rate = 0;                       // Effect
};

// Answers a decision byte (used by Transition requests: 0 next command, 1 take
// it, other values end the step without a frame) or an error.
using AnimationSoundDispatch = std::function<Result<std::uint8_t>(const AnimationSoundRequest&)>;

using Vec3i16 = std::array<std::int16_t, 3>;

struct AnimationSequence {
    std::string label;
    std::vector<SequenceCommand> commands;
    std::optional<std::string> failure;
    std::shared_ptr<const GroupTable> group_content;
    std::optional<std::uint16_t> group_changed;
    std::int16_t command = 0;
    Vec3i16 position{}, rotation{};
    std::uint16_t group_index = 0;
    bool exit_reached = false, ended = false, translation_suppressed = false;
    bool group_type_1 = false, group_type_2 = false;
    bool pending_is_default = false, transition_gate = false;
    bool sound_requested = false;
    std::uint8_t speed = 0, countdown = 0, loops = 0, delay = 0, repeat = 0;
};

// The saved form of a sequence, in the session document's field order.
struct SequenceSnapshot {
    std::int16_t command = 0;
    std::uint8_t speed = 0, countdown = 0, loops = 0;
    bool exit_reached = false, ended = false;
    std::optional<std::string> failure;
    bool translation_suppressed = false;
    std::uint8_t delay = 0;
    bool sound_requested = false;
    std::uint8_t repeat = 0;
    Vec3i16 position{}, rotation{};
    bool operator==(const SequenceSnapshot&) const = default;
};

enum class AnimationField : std::uint8_t {
    // Held by the sequence.
    Frame, Speed, SpeedCount, StopFlag, HaltFlag, HoldFlag, LoopCount, RepCount, Position, Rotation,
    // Held by the actor's animation.
    Next, NextSpeed, RewindFlag, RealFrame, MaxGroup, LastRotation,
};
const char* field_name(AnimationField field);

// A required unsigned 32-bit operand of a command object: a non-negative JSON
// integer written with digits only, at most 4294967295.
Result<std::uint32_t> read_command_operand(const Value& command, const std::string& context,
                                           std::uint64_t command_number, std::string_view key);

Result<AnimationSequence> decode(std::string label, const Value& record, std::uint8_t loops, std::uint8_t speed_offset);

// Counts a running delay down by `ticks`; true while the sequence still holds
// (255 holds without end). A delay that runs out is cleared.
bool hold(AnimationSequence& seq, std::uint32_t ticks);

// The frame reference to show, none, or the failure (kept in `failure`).
Result<std::optional<std::uint32_t>> step(AnimationSequence& seq, std::uint32_t ticks, bool exit_request,
                                          const AnimationSoundDispatch* callback, std::uint8_t& frame_counter,
                                          bool reverse);
Result<std::optional<std::uint32_t>> skip_frames(AnimationSequence& seq, std::uint8_t n, std::uint8_t& frame_counter);
kelva_base::Status write_group(AnimationSequence& seq, std::uint16_t group);
void replace_commands(AnimationSequence& running, AnimationSequence&& decoded);
Result<std::uint8_t> dispatch(const AnimationSequence& seq, const AnimationSoundDispatch* callback,
                              const AnimationSoundRequest& request);

// For the ten fields the sequence holds; false / empty for the others.
bool set_field(AnimationSequence& seq, AnimationField field, std::size_t axis, std::uint16_t value);
std::optional<std::int32_t> get_field(const AnimationSequence& seq, AnimationField field, std::size_t axis);

SequenceSnapshot capture(const AnimationSequence& seq);
Result<AnimationSequence> restore(std::string label, const Value& record, const SequenceSnapshot& saved);

}  // namespace kelva_world::animation::sequence
