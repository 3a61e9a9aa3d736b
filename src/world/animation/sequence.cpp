#include "world/animation/sequence.hpp"

#include <array>
#include <climits>
#include <unordered_set>

#include <fmt/format.h>

namespace kelva_world::animation::sequence {

namespace {

using kelva_base::json::Number;

constexpr const char* too_large = "number too large to fit in target type";
constexpr const char* too_small = "number too small to fit in target type";

Error with_cause(std::string message, const char* cause) { return Error(std::move(message), {}, std::nullopt, {cause}); }

const Value* member(const Value& object, std::string_view key) {
    return object.is_object() ? object.find(key) : nullptr;
}

// Number classes as the JSON reader keeps them: digits only is unsigned, a minus
// sign with digits only is signed; fractions and exponents are neither.
std::optional<std::uint64_t> unsigned_integer(const Value* v) {
    if (!v || !v->is_number() || v->as_number().kind != Number::Kind::U64) return std::nullopt;
    return v->as_number().u;
}

std::optional<std::int64_t> signed_integer(const Value* v) {
    if (!v || !v->is_number()) return std::nullopt;
    const Number& n = v->as_number();
    if (n.kind == Number::Kind::I64) return n.i;
    if (n.kind == Number::Kind::U64 && n.u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(n.u);
    return std::nullopt;
}

std::optional<std::int32_t> i32_operand(const Value* v) {
    auto s = signed_integer(v);
    if (!s || *s < INT32_MIN || *s > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*s);
}

struct Decoder {
    const std::string& label;
    const Value& cmd;
    std::uint64_t index;

    Error fail(std::string_view what) const { return Error(fmt::format("{} command {}: {}", label, index, what)); }
    Error fail_with(std::string_view what, const char* cause) const {
        return with_cause(fmt::format("{} command {}: {}", label, index, what), cause);
    }
    const Value* get(std::string_view key) const { return member(cmd, key); }

    Result<std::uint64_t> target() const {
        auto t = unsigned_integer(get("value"));
        if (!t) return fail("invalid target");
        return *t;
    }
    Result<SequenceCommand> vector(VectorTarget which) const {
        std::array<std::int32_t, 3> xyz{};
        const char* keys[] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            auto v = i32_operand(get(keys[i]));
            if (!v) return fail(fmt::format("operand {} absent", keys[i]));
            xyz[i] = *v;
        }
        return SequenceCommand(command::SetVector{which, xyz[0], xyz[1], xyz[2]});
    }
    Result<SequenceCommand> axis(VectorTarget which) const {
        auto a = unsigned_integer(get("axis"));
        auto v = i32_operand(get("value"));
        if (!a || *a > UINT32_MAX || !v) return fail("axis operands absent");
        return SequenceCommand(command::SetAxis{which, static_cast<std::uint32_t>(*a), *v});
    }

    Result<SequenceCommand> decode(std::uint8_t opcode) const {
        switch (opcode) {
            case 0: {
                auto f = unsigned_integer(get("frame_reference"));
                if (!f) return fail("file frame reference absent; re-export the world");
                if (*f > UINT32_MAX) return Error(too_large);
                return SequenceCommand(command::ShowFrame{static_cast<std::uint32_t>(*f)});
            }
            case 1: return SequenceCommand(command::End{});
            case 2: { KELVA_TRY_ASSIGN(auto t, target()); return SequenceCommand(command::Loop{t}); }
            case 3: { KELVA_TRY_ASSIGN(auto t, target()); return SequenceCommand(command::ExitJump{t}); }
            case 4: return SequenceCommand(command::Sound{signed_integer(get("sound_param")), signed_integer(get("volume_shift"))});
            case 5: return SequenceCommand(command::SuppressTranslation{});
            case 6: return vector(VectorTarget::Position);
            case 7: return axis(VectorTarget::Position);
            case 8: return vector(VectorTarget::Rotation);
            case 9: return axis(VectorTarget::Rotation);
            case 10: {
                KELVA_TRY_ASSIGN(auto group, read_command_operand(cmd, label, index, "target_group"));
                KELVA_TRY_ASSIGN(auto frame, read_command_operand(cmd, label, index, "target_frame"));
                return SequenceCommand(command::ChangeGroup{group, frame});
            }
            case 11: {
                auto v = unsigned_integer(get("value"));
                if (!v) return fail("event operand absent");
                if (*v > UINT32_MAX) return fail_with("event operand outside u32 range", too_large);
                return SequenceCommand(command::Event{static_cast<std::uint32_t>(*v)});
            }
            case 12: {
                auto v = signed_integer(get("value"));
                if (!v) return fail("delay operand absent");
                if (*v > INT32_MAX) return fail_with("delay operand outside i32 range", too_large);
                if (*v < INT32_MIN) return fail_with("delay operand outside i32 range", too_small);
                return SequenceCommand(command::Delay{static_cast<std::uint8_t>(*v)});
            }
            case 13: {
                auto v = signed_integer(get("value"));
                if (!v) return fail("repeat operand absent");
                return SequenceCommand(command::SetRepeat{*v});
            }
            case 14: { KELVA_TRY_ASSIGN(auto t, target()); return SequenceCommand(command::RepeatJump{t}); }
            case 15: {
                auto mask = unsigned_integer(get("trigger_mask"));
                auto group = unsigned_integer(get("target_group"));
                if (!mask || !group) return SequenceCommand(command::Unsupported{15});
                if (*mask > UINT32_MAX) return fail_with("trigger mask outside u32 range", too_large);
                if (*group > UINT32_MAX) return fail_with("transition target outside u32 range", too_large);
                return SequenceCommand(command::Transition{static_cast<std::uint32_t>(*mask), static_cast<std::uint32_t>(*group)});
            }
            default: return SequenceCommand(command::Unsupported{opcode});
        }
    }
};

std::optional<std::uint64_t> jump_target(const SequenceCommand& c) {
    if (auto* l = std::get_if<command::Loop>(&c)) return l->target;
    if (auto* e = std::get_if<command::ExitJump>(&c)) return e->target;
    if (auto* r = std::get_if<command::RepeatJump>(&c)) return r->target;
    return std::nullopt;
}

std::int16_t wrap16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

void frame_reset(AnimationSequence& s) {
    s.position = {};
    s.rotation = {};
    s.translation_suppressed = false;
}

// The states (group, command, loops, repeat) seen in one step; the first few
// stay inline, as most steps visit a handful.
class VisitedStates {
public:
    bool insert(const AnimationSequence& s) {
        const std::uint64_t key = (std::uint64_t{s.group_index} << 32) | (std::uint64_t{static_cast<std::uint16_t>(s.command)} << 16) |
                                  (std::uint64_t{s.loops} << 8) | s.repeat;
        for (std::size_t i = 0; i < count_; ++i)
            if (inline_[i] == key) return false;
        if (!spill_.empty() || count_ == inline_.size()) return spill_.insert(key).second;
        inline_[count_++] = key;
        return true;
    }
    void clear() {
        count_ = 0;
        spill_.clear();
    }

private:
    std::array<std::uint64_t, 16> inline_{};
    std::size_t count_ = 0;
    std::unordered_set<std::uint64_t> spill_;
};

using Frame = std::optional<std::uint32_t>;

struct Stepper {
    AnimationSequence& s;
    std::uint32_t skip;
    bool exit_request;
    const AnimationSoundDispatch* callback;
    std::uint8_t& counter;
    bool reverse;
    int dir() const { return reverse ? -1 : 1; }

    Error fail(std::string_view what) const { return Error(fmt::format("{} command {}: {}", s.label, s.command, what)); }
    void onward() { s.command = wrap16(s.command + dir()); }
    void next() { s.command = wrap16(s.command + 1); }
    void back() { s.command = wrap16(s.command - 1); }
    void jump(std::uint64_t target) { s.command = wrap16(static_cast<std::int64_t>(target)); }

    // Finishing as End does.
    Result<Frame> finish() {
        if (s.sound_requested) {
            AnimationSoundRequest r;
            r.kind = AnimationSoundRequest::Kind::Finished;
            KELVA_TRY(dispatch(s, callback, r));
            s.sound_requested = false;
        }
        s.ended = true;
        return Frame{};
    }

    Result<Frame> change_group(const command::ChangeGroup& c) {
        const auto group = static_cast<std::uint16_t>(c.target_group);
        const Value* record = nullptr;
        if (s.group_content) {
            auto it = s.group_content->find(group);
            if (it != s.group_content->end()) record = &it->second;
        }
        if (!record)
            return Error(fmt::format("{} to absent group {}", fmt::format("{} command {}: group change", s.label, s.command), group));
        KELVA_TRY_ASSIGN(AnimationSequence decoded, decode(s.label, *record, 0, 0));
        if (c.target_frame >= decoded.commands.size())
            return fail(fmt::format("group change to frame {} outside group {}", c.target_frame, group));
        replace_commands(s, std::move(decoded));
        s.command = wrap16(c.target_frame);
        s.group_changed = group;
        return Frame{};
    }

    // One interpretation from the current command; a value of `true` in `done` ends the step.
    Result<Frame> run() {
        VisitedStates visited;
        for (;;) {
            if (reverse) {
                s.exit_reached = false;
                frame_reset(s);
                if (s.command <= 0) return finish();
            }
            if (!visited.insert(s)) return fail("control cycle has no displayed frame");
            if (s.command < 0 || static_cast<std::size_t>(s.command) >= s.commands.size()) return fail("outside group");
            const SequenceCommand c = s.commands[static_cast<std::size_t>(s.command)];
            bool done = false;
            Frame frame;
            KELVA_TRY(execute(c, visited, done, frame));
            if (done) return frame;
        }
    }

    kelva_base::Status execute(const SequenceCommand& c, VisitedStates& visited, bool& done, Frame& frame) {
        using namespace command;
        if (auto* f = std::get_if<ShowFrame>(&c)) {
            if (skip > 0) {
                counter = static_cast<std::uint8_t>(counter + dir());
                onward();
                frame_reset(s);
                visited.clear();
                --skip;
            } else {
                done = true;
                frame = f->frame_reference;
            }
        } else if (std::holds_alternative<End>(c)) {
            KELVA_TRY(finish());
            done = true;
        } else if (auto* l = std::get_if<Loop>(&c)) {
            if (s.loops == 0) {
                if (reverse) back();
                else { jump(l->target); frame_reset(s); }
            } else if (--s.loops > 0) {
                jump(l->target);
                frame_reset(s);
            } else {
                next();
            }
        } else if (auto* e = std::get_if<ExitJump>(&c)) {
            if (reverse) {
                if (s.loops == 0) back();
                else next();
            } else if ((exit_request || s.exit_reached) && s.loops == 0 && !(s.group_type_2 && s.pending_is_default)) {
                s.exit_reached = true;
                jump(e->target);
                frame_reset(s);
            } else {
                next();
            }
        } else if (auto* snd = std::get_if<Sound>(&c)) {
            if (!callback || !*callback) return fail("opcode 4 playback unsupported");
            if (!snd->sound_param || *snd->sound_param < -512 || *snd->sound_param > 511)
                return fail("sound effect outside signed ten-bit range");
            if (!snd->volume_shift || *snd->volume_shift < -512 || *snd->volume_shift > 511)
                return fail("sound rate outside signed ten-bit range");
            AnimationSoundRequest r;
            r.kind = AnimationSoundRequest::Kind::Effect;
            r.effect = static_cast<std::int16_t>(*snd->sound_param);
            r.rate = static_cast<std::int32_t>(*snd->volume_shift * 64);
            KELVA_TRY(dispatch(s, callback, r));
            s.sound_requested = true;
            onward();
        } else if (std::holds_alternative<SuppressTranslation>(c)) {
            s.translation_suppressed = true;
            onward();
        } else if (auto* v = std::get_if<SetVector>(&c)) {
            if (reverse) { back(); return {}; }
            const std::int64_t scale = v->target == VectorTarget::Position ? 256 : 8;
            Vec3i16& dest = v->target == VectorTarget::Position ? s.position : s.rotation;
            dest = {wrap16(v->x * scale), wrap16(v->y * scale), wrap16(v->z * scale)};
            next();
        } else if (auto* a = std::get_if<SetAxis>(&c)) {
            if (reverse) { back(); return {}; }
            Vec3i16& dest = a->target == VectorTarget::Position ? s.position : s.rotation;
            dest[a->axis > 2 ? 2 : a->axis] = wrap16(a->value);
            next();
        } else if (auto* g = std::get_if<ChangeGroup>(&c)) {
            if (reverse) { back(); return {}; }
            KELVA_TRY(change_group(*g));
        } else if (auto* ev = std::get_if<Event>(&c)) {
            if (!callback || !*callback) return fail("opcode 11 playback unsupported");
            AnimationSoundRequest r;
            r.kind = AnimationSoundRequest::Kind::Event;
            r.value = ev->value;
            KELVA_TRY(dispatch(s, callback, r));
            onward();
        } else if (auto* d = std::get_if<Delay>(&c)) {
            s.delay = d->value;
            onward();
            if (s.delay != 0) done = true;
        } else if (auto* rp = std::get_if<SetRepeat>(&c)) {
            if (reverse) { back(); return {}; }
            s.repeat = static_cast<std::uint8_t>(rp->value);
            next();
        } else if (auto* rj = std::get_if<RepeatJump>(&c)) {
            if (reverse) { back(); return {}; }
            if (s.repeat > 0) {
                --s.repeat;
                jump(rj->target);
            } else {
                next();
            }
        } else if (auto* t = std::get_if<Transition>(&c)) {
            if (reverse) { back(); return {}; }
            if (t->trigger_mask == 4) {
                if (s.transition_gate) {
                    s.exit_reached = true;
                    s.command = wrap16(t->target_group & 0xFFFFu);
                    frame_reset(s);
                } else {
                    next();
                }
                return {};
            }
            if (!callback || !*callback) return fail("opcode 15 playback unsupported");
            AnimationSoundRequest r;
            r.kind = AnimationSoundRequest::Kind::Transition;
            r.trigger_mask = t->trigger_mask;
            r.target = t->target_group;
            KELVA_TRY_ASSIGN(std::uint8_t decision, dispatch(s, callback, r));
            if (decision == 0) {
                next();
            } else if (decision == 1) {
                s.exit_reached = true;
                s.command = wrap16(t->target_group & 0xFFFFu);
            } else {
                done = true;
            }
        } else if (auto* u = std::get_if<Unsupported>(&c)) {
            if (reverse && u->opcode == 15) { back(); return {}; }
            return fail(fmt::format("opcode {} playback unsupported", u->opcode));
        }
        return {};
    }
};

}  // namespace

const char* field_name(AnimationField field) {
    static const char* const names[] = {"Frame", "Speed", "SpeedCount", "StopFlag", "HaltFlag", "HoldFlag",
                                        "LoopCount", "RepCount", "Position", "Rotation", "Next", "NextSpeed",
                                        "RewindFlag", "RealFrame", "MaxGroup", "LastRotation"};
    return names[static_cast<std::size_t>(field)];
}

Result<std::uint32_t> read_command_operand(const Value& command, const std::string& context,
                                           std::uint64_t command_number, std::string_view key) {
    auto v = unsigned_integer(member(command, key));
    if (!v || *v > UINT32_MAX) return Error(fmt::format("{} command {}: operand {} absent", context, command_number, key));
    return static_cast<std::uint32_t>(*v);
}

Result<AnimationSequence> decode(std::string label, const Value& record, std::uint8_t loops, std::uint8_t speed_offset) {
    auto type = unsigned_integer(member(record, "anim_type"));
    if (!type) return Error(fmt::format("{}: group type absent", label));
    if (*type > UINT16_MAX) return Error(fmt::format("{}: group type outside u16 range", label));
    auto countdown = unsigned_integer(member(record, "anim_id"));
    if (!countdown) return Error(fmt::format("{}: frame countdown absent", label));
    if (*countdown > UINT16_MAX) return Error(fmt::format("{}: frame countdown outside u16 range", label));
    const Value* list = member(record, "commands");
    if (!list || !list->is_array()) return Error(fmt::format("{}: command table absent", label));

    AnimationSequence s;
    s.commands.reserve(list->as_array().size());
    std::uint64_t index = 0;
    for (const Value& cmd : list->as_array()) {
        auto opcode = unsigned_integer(member(cmd, "opcode"));
        if (!opcode) return Error(fmt::format("{} command {}: opcode absent", label, index));
        if (*opcode > 255) return Error(too_large);
        KELVA_TRY_ASSIGN(SequenceCommand c, (Decoder{label, cmd, index}.decode(static_cast<std::uint8_t>(*opcode))));
        s.commands.push_back(c);
        ++index;
    }
    for (std::size_t i = 0; i < s.commands.size(); ++i) {
        auto t = jump_target(s.commands[i]);
        if (t && *t >= s.commands.size()) return Error(fmt::format("{} command {}: target {} outside group", label, i, *t));
    }
    auto group = unsigned_integer(member(record, "group_index"));
    s.group_index = group ? static_cast<std::uint16_t>(*group) : 0;
    s.label = std::move(label);
    s.group_type_1 = (*type & 0xFF) == 1;
    s.group_type_2 = (*type & 0xFF) == 2;
    s.speed = s.countdown = static_cast<std::uint8_t>(*countdown + speed_offset);
    s.loops = loops;
    return s;
}

bool hold(AnimationSequence& seq, std::uint32_t ticks) {
    if (seq.delay == 0) return false;
    if (seq.delay == 255) return true;
    if (seq.delay > ticks) {
        seq.delay = static_cast<std::uint8_t>(seq.delay - ticks);
        return true;
    }
    seq.delay = 0;
    return false;
}

Result<std::optional<std::uint32_t>> step(AnimationSequence& seq, std::uint32_t ticks, bool exit_request,
                                          const AnimationSoundDispatch* callback, std::uint8_t& frame_counter,
                                          bool reverse) {
    if (seq.failure) return Error(*seq.failure);
    if (seq.ended) return Frame{};
    if (hold(seq, ticks)) return Frame{};
    Stepper stepper{seq, 0, exit_request, callback, frame_counter, reverse};
    if (ticks >= 1) {
        if (seq.countdown == 0) {
            stepper.onward();
            frame_counter = static_cast<std::uint8_t>(frame_counter + stepper.dir());
            frame_reset(seq);
            seq.countdown = seq.speed;
            stepper.skip = ticks - 1;
        }
        seq.countdown = static_cast<std::uint8_t>(seq.countdown - 1);
    }
    auto result = stepper.run();
    if (!result.ok()) {
        seq.failure = result.error().message();
        return Error(result.error().message());
    }
    return result;
}

Result<std::optional<std::uint32_t>> skip_frames(AnimationSequence& seq, std::uint8_t n, std::uint8_t& frame_counter) {
    for (;;) {
        if (seq.command < 0 || static_cast<std::size_t>(seq.command) >= seq.commands.size())
            return Error(fmt::format("{} command {}: outside group", seq.label, seq.command));
        const SequenceCommand& c = seq.commands[static_cast<std::size_t>(seq.command)];
        if (auto* f = std::get_if<command::ShowFrame>(&c)) {
            if (n == 0) return Frame{f->frame_reference};
            --n;
            ++frame_counter;
        } else if (std::holds_alternative<command::End>(c)) {
            seq.ended = true;
            return Frame{};
        } else if (jump_target(c) || std::holds_alternative<command::Unsupported>(c)) {
            return Error(fmt::format("{} command {}: frame skipping over a jump or unsupported command", seq.label, seq.command));
        }
        seq.command = wrap16(seq.command + 1);
    }
}

kelva_base::Status write_group(AnimationSequence& seq, std::uint16_t group) {
    const Value* record = nullptr;
    if (seq.group_content) {
        auto it = seq.group_content->find(group);
        if (it != seq.group_content->end()) record = &it->second;
    }
    if (!record) return Error(fmt::format("{} to absent group {}", fmt::format("{}: current group write", seq.label), group));
    KELVA_TRY_ASSIGN(AnimationSequence decoded, decode(seq.label, *record, 0, 0));
    replace_commands(seq, std::move(decoded));
    return {};
}

void replace_commands(AnimationSequence& running, AnimationSequence&& decoded) {
    running.commands = std::move(decoded.commands);
    running.group_type_1 = decoded.group_type_1;
    running.group_type_2 = decoded.group_type_2;
    running.group_index = decoded.group_index;
}

Result<std::uint8_t> dispatch(const AnimationSequence& seq, const AnimationSoundDispatch* callback,
                              const AnimationSoundRequest& request) {
    if (!callback || !*callback) return Error(fmt::format("{}: animation sound dispatch unsupported", seq.label));
    auto decision = (*callback)(request);
    if (!decision.ok())
        return Error(fmt::format("{} command {}: animation sound dispatch failed: {}", seq.label, seq.command,
                                 decision.error().chained()));
    return *decision;
}

bool set_field(AnimationSequence& seq, AnimationField field, std::size_t axis, std::uint16_t value) {
    const auto low = static_cast<std::uint8_t>(value);
    switch (field) {
        case AnimationField::Frame: seq.command = static_cast<std::int16_t>(value); return true;
        case AnimationField::Speed: seq.speed = low; return true;
        case AnimationField::SpeedCount: seq.countdown = low; return true;
        case AnimationField::StopFlag: seq.exit_reached = low != 0; return true;
        case AnimationField::HaltFlag: seq.translation_suppressed = low != 0; return true;
        case AnimationField::HoldFlag: seq.delay = low; return true;
        case AnimationField::LoopCount: seq.loops = low; return true;
        case AnimationField::RepCount: seq.repeat = low; return true;
        case AnimationField::Position:
            if (axis > 2) return false;
            seq.position[axis] = static_cast<std::int16_t>(value);
            return true;
        case AnimationField::Rotation:
            if (axis > 2) return false;
            seq.rotation[axis] = static_cast<std::int16_t>(value);
            return true;
        default: return false;
    }
}

std::optional<std::int32_t> get_field(const AnimationSequence& seq, AnimationField field, std::size_t axis) {
    switch (field) {
        case AnimationField::Frame: return seq.command;
        case AnimationField::Speed: return seq.speed;
        case AnimationField::SpeedCount: return seq.countdown;
        case AnimationField::StopFlag: return seq.exit_reached ? 1 : 0;
        case AnimationField::HaltFlag: return seq.translation_suppressed ? 1 : 0;
        case AnimationField::HoldFlag: return seq.delay;
        case AnimationField::LoopCount: return seq.loops;
        case AnimationField::RepCount: return seq.repeat;
        case AnimationField::Position: return axis > 2 ? std::nullopt : std::optional<std::int32_t>(seq.position[axis]);
        case AnimationField::Rotation: return axis > 2 ? std::nullopt : std::optional<std::int32_t>(seq.rotation[axis]);
        default: return std::nullopt;
    }
}

SequenceSnapshot capture(const AnimationSequence& s) {
    return {s.command, s.speed, s.countdown, s.loops, s.exit_reached, s.ended, s.failure, s.translation_suppressed,
            s.delay, s.sound_requested, s.repeat, s.position, s.rotation};
}

Result<AnimationSequence> restore(std::string label, const Value& record, const SequenceSnapshot& saved) {
    KELVA_TRY_ASSIGN(AnimationSequence s, decode(std::move(label), record, 0, 0));
    const std::int64_t c = saved.command, n = static_cast<std::int64_t>(s.commands.size());
    const bool accepted = (c >= 0 && c < n) || (c == n && saved.delay != 0) ||
                          (saved.failure && (c < 0 || c == n || c == n + 1));
    if (!accepted) return Error(fmt::format("{} command {}: saved cursor outside group", s.label, c));
    if (saved.ended && !(c >= 0 && c < n && std::holds_alternative<command::End>(s.commands[static_cast<std::size_t>(c)])))
        return Error(fmt::format("{} command {}: saved End state mismatch", s.label, c));
    s.command = saved.command;
    s.exit_reached = saved.exit_reached;
    s.ended = saved.ended;
    s.translation_suppressed = saved.translation_suppressed;
    s.sound_requested = saved.sound_requested;
    s.speed = saved.speed;
    s.countdown = saved.countdown;
    s.loops = saved.loops;
    s.delay = saved.delay;
    s.repeat = saved.repeat;
    s.position = saved.position;
    s.rotation = saved.rotation;
    s.failure = saved.failure;
    return s;
}

}  // namespace kelva_world::animation::sequence
