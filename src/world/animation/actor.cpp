#include "world/animation/actor.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "assets/animation/lookups.hpp"

namespace kelva_world::animation::actor {

namespace {

using kelva_base::Error;
using kelva_base::Status;

Error recorded(const ActorAnimation& a) { return Error(*a.failure); }

std::string group_label(const ActorAnimation& a, std::uint16_t group) { return fmt::format("{} group {}", a.context, group); }

const Value* group_record(const ActorAnimation& a, std::uint16_t group) {
    if (!a.groups) return nullptr;
    auto it = a.groups->find(group);
    return it == a.groups->end() ? nullptr : &it->second;
}

// The base speed, counting 0 when it cannot be read.
std::uint8_t base_or_zero(const ActorAnimation& a, std::uint16_t group) {
    auto b = group_speed_base(a, group);
    return b.ok() ? *b : 0;
}

// Drops the running group; a sound it still plays is told first.
Status abandon(ActorAnimation& a, const AnimationSoundDispatch* callback) {
    if (!a.current) return {};
    if (a.current->sequence.sound_requested) {
        AnimationSoundRequest r;
        r.kind = AnimationSoundRequest::Kind::Abandoned;
        KELVA_TRY(sequence::dispatch(a.current->sequence, callback, r));
    }
    a.current.reset();
    return {};
}

Result<Frame> step_unrecorded(ActorAnimation& a, std::uint32_t ticks, const AnimationSoundDispatch* callback) {
    std::vector<std::uint16_t> started;
    bool start = !a.current;
    if (a.current) {
        AnimationSequence& s = a.current->sequence;
        if (sequence::hold(s, ticks)) return Frame{};
        if (a.pending && s.exit_reached && (s.group_type_1 || s.group_type_2) && a.pending->index != a.default_group) {
            KELVA_TRY(abandon(a, callback));
            start = true;
        }
    }
    for (;;) {
        if (start) {
            if (!a.pending) request_group(a, a.default_group, 0);
            if (!a.pending) return Frame{};
            const PendingGroup next = *a.pending;
            a.pending.reset();
            if (std::find(started.begin(), started.end(), next.index) != started.end())
                return Error(fmt::format("{}: replacement cycle has no displayed frame", group_label(a, next.index)));
            const Value* record = group_record(a, next.index);
            if (!record) return Error(fmt::format("{}: absent", group_label(a, next.index)));
            a.frame_progress = 0;
            a.reverse = false;
            KELVA_TRY_ASSIGN(AnimationSequence s, sequence::decode(group_label(a, next.index), *record, 0, next.speed_offset));
            s.group_content = a.groups;
            a.current = CurrentGroup{next.index, std::move(s)};
            started.push_back(next.index);
            start = false;
        }
        AnimationSequence& s = a.current->sequence;
        s.pending_is_default = a.pending && a.pending->index == a.default_group;
        s.transition_gate = a.transition_gate;
        const bool exit_request = a.pending && a.pending->index != a.current->index;
        KELVA_TRY_ASSIGN(Frame frame, sequence::step(s, ticks, exit_request, callback, a.frame_progress, a.reverse));
        if (s.group_changed) {
            a.current->index = *s.group_changed;
            s.group_changed.reset();
        }
        if (frame) return frame;
        if (!s.ended) return Frame{};
        a.current.reset();
        start = true;
    }
}

}  // namespace

Result<ActorAnimation> install_groups(std::string context, const Value& actor, std::optional<std::uint8_t> max_group,
                                      std::uint16_t default_group) {
    const Value* list = actor.is_object() ? actor.find("animation_groups") : nullptr;
    if (!list || !list->is_array()) return Error(fmt::format("{}: groups absent", context));
    auto table = std::make_shared<GroupTable>();
    for (const Value& g : list->as_array()) {
        const Value* index = g.is_object() ? g.find("group_index") : nullptr;
        if (!index || !index->is_number() || index->as_number().kind != kelva_base::json::Number::Kind::U64)
            return Error(fmt::format("{}: group index absent", context));
        const std::uint64_t i = index->as_number().u;
        if (i > UINT16_MAX)
            return Error(fmt::format("{}: group index outside u16 range", context), {}, std::nullopt,
                         {"number too large to fit in target type"});
        if (!table->emplace(static_cast<std::uint16_t>(i), g).second)
            return Error(fmt::format("{} group {}: duplicate group", context, i));
    }
    ActorAnimation a;
    a.context = std::move(context);
    a.groups = std::move(table);
    a.max_group = max_group;
    a.default_group = default_group;
    return a;
}

Result<ActorAnimation> install(const kelva_assets::animation::Animations& document, std::string_view script_name,
                               std::uint16_t default_group) {
    KELVA_TRY(kelva_assets::animation::check_schema(document));
    std::string context = fmt::format("world {} actor {}", document.world, script_name);
    KELVA_TRY_ASSIGN(const Value* actor, kelva_assets::animation::metadata_actor(document, script_name));
    KELVA_TRY_ASSIGN(ActorAnimation a, install_groups(std::move(context), *actor, std::nullopt, default_group));
    KELVA_TRY_ASSIGN(a.max_group, kelva_assets::animation::anim_control_prefix(document, script_name));
    return a;
}

Result<std::pair<ActorAnimation, Frame>> install_and_start(const kelva_assets::animation::Animations& document,
                                                           std::string_view script_name, std::uint32_t ticks,
                                                           const AnimationSoundDispatch* callback) {
    KELVA_TRY_ASSIGN(ActorAnimation a, install(document, script_name, 0));
    KELVA_TRY_ASSIGN(Frame frame, play_group_animation(a, 0, 0, ticks, callback));
    return std::pair{std::move(a), frame};
}

Result<std::pair<ActorAnimation, Frame>> install_and_start_with(const kelva_assets::animation::Animations& document,
                                                                std::string_view script_name, std::uint32_t ticks,
                                                                SoundClosure closure) {
    const auto cb = callback_adapter(std::move(closure));
    return install_and_start(document, script_name, ticks, &cb);
}

Result<std::uint8_t> group_speed_base(const ActorAnimation& a, std::uint16_t group) {
    const Value* record = group_record(a, group);
    if (!record) return Error(fmt::format("{}: absent", group_label(a, group)));
    const Value* id = record->is_object() ? record->find("anim_id") : nullptr;
    if (!id || !id->is_number() || id->as_number().kind != kelva_base::json::Number::Kind::U64)
        return Error(fmt::format("{}: frame countdown absent", group_label(a, group)));
    return static_cast<std::uint8_t>(id->as_number().u);
}

void request_group(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset) {
    if (group_record(a, group)) a.pending = PendingGroup{group, speed_offset};
    else if (group_record(a, a.default_group)) a.pending = PendingGroup{a.default_group, speed_offset};
    else a.pending.reset();
    a.next_speed = a.pending ? static_cast<std::uint8_t>(speed_offset + base_or_zero(a, a.pending->index)) : speed_offset;
}

Result<Frame> step(ActorAnimation& a, std::uint32_t ticks, const AnimationSoundDispatch* callback) {
    if (a.failure) return recorded(a);
    auto r = step_unrecorded(a, ticks, callback);
    if (!r.ok()) {
        a.failure = r.error().message();
        return Error(r.error().message());
    }
    return r;
}

Result<Frame> play_group_animation(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                   std::uint32_t ticks, const AnimationSoundDispatch* callback) {
    if (a.failure) return recorded(a);
    if (a.current && a.current->index == a.default_group) {
        if (group == a.current->index) return Frame{};
        KELVA_TRY(abandon(a, callback));
    } else if (a.current) {
        if (a.pending && a.pending->index > group && a.pending->index != a.current->index) return Frame{};
        request_group(a, group, speed_offset);
        return Frame{};
    }
    request_group(a, group, speed_offset);
    if (!a.pending) return Frame{};
    return step(a, ticks, callback);
}

Result<Frame> play_group_animation_restart(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                           std::uint32_t ticks, const AnimationSoundDispatch* callback) {
    if (a.failure) return recorded(a);
    if (a.current) {
        if (a.current->index == group && !a.current->sequence.exit_reached) {
            a.pending.reset();
            return Frame{};
        }
        KELVA_TRY(abandon(a, callback));
    }
    request_group(a, group, speed_offset);
    if (!a.pending) return Frame{};
    return step(a, ticks, callback);
}

Result<Frame> play_group_from_frame(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset, std::uint8_t n,
                                    const AnimationSoundDispatch* callback) {
    if (a.failure) return recorded(a);
    if (a.current && a.current->index == group && !a.current->sequence.exit_reached && a.frame_progress >= n) {
        a.pending.reset();
        return Frame{};
    }
    const Value* record = group_record(a, group);
    if (!record) return Error(fmt::format("{}: absent", group_label(a, group)));
    KELVA_TRY_ASSIGN(AnimationSequence s, sequence::decode(group_label(a, group), *record, 0, speed_offset));
    s.group_content = a.groups;
    KELVA_TRY(abandon(a, callback));
    a.pending.reset();
    a.frame_progress = 0;
    a.reverse = false;
    KELVA_TRY_ASSIGN(Frame frame, sequence::skip_frames(s, n, a.frame_progress));
    a.current = CurrentGroup{group, std::move(s)};
    return frame;
}

Result<Frame> set_default_group(ActorAnimation& a, std::uint16_t group, std::uint32_t ticks,
                                const AnimationSoundDispatch* callback) {
    if (a.failure) return recorded(a);
    const std::uint16_t old = a.default_group;
    a.default_group = group;
    if (group == old) return Frame{};
    Frame frame;
    if (a.current && a.current->index == old && !a.current->sequence.exit_reached) {
        KELVA_TRY_ASSIGN(Frame f, play_group_animation_restart(a, group, 0, ticks, callback));
        if (f) frame = f;
    }
    if (a.pending && a.pending->index == old) {
        KELVA_TRY_ASSIGN(Frame f, play_group_animation(a, group, 0, ticks, callback));
        if (f) frame = f;
    }
    return frame;
}

AnimationSoundDispatch callback_adapter(SoundClosure closure) {
    return [closure = std::move(closure)](const AnimationSoundRequest& r) -> Result<std::uint8_t> {
        KELVA_TRY(closure(r));
        return std::uint8_t{0};
    };
}

Result<Frame> step_with(ActorAnimation& a, std::uint32_t ticks, SoundClosure closure) {
    const auto cb = callback_adapter(std::move(closure));
    return step(a, ticks, &cb);
}
Result<Frame> step_dyn(ActorAnimation& a, std::uint32_t ticks, const AnimationSoundDispatch& callback) {
    return step(a, ticks, &callback);
}
Result<Frame> step_plain(ActorAnimation& a, std::uint32_t ticks) { return step(a, ticks, nullptr); }

Result<Frame> play_group_animation_with(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                        std::uint32_t ticks, SoundClosure closure) {
    const auto cb = callback_adapter(std::move(closure));
    return play_group_animation(a, group, speed_offset, ticks, &cb);
}
Result<Frame> play_group_animation_dyn(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                       std::uint32_t ticks, const AnimationSoundDispatch& callback) {
    return play_group_animation(a, group, speed_offset, ticks, &callback);
}
Result<Frame> play_group_animation_plain(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                         std::uint32_t ticks) {
    return play_group_animation(a, group, speed_offset, ticks, nullptr);
}
Result<Frame> play_group_animation_restart_with(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                                std::uint32_t ticks, SoundClosure closure) {
    const auto cb = callback_adapter(std::move(closure));
    return play_group_animation_restart(a, group, speed_offset, ticks, &cb);
}
Result<Frame> play_group_from_frame_with(ActorAnimation& a, std::uint16_t group, std::uint8_t speed_offset,
                                         std::uint8_t n, SoundClosure closure) {
    const auto cb = callback_adapter(std::move(closure));
    return play_group_from_frame(a, group, speed_offset, n, &cb);
}
Result<Frame> set_default_group_with(ActorAnimation& a, std::uint16_t group, std::uint32_t ticks, SoundClosure closure) {
    const auto cb = callback_adapter(std::move(closure));
    return set_default_group(a, group, ticks, &cb);
}
Result<Frame> set_default_group_restart(ActorAnimation& a, std::uint16_t group, std::uint32_t ticks, SoundClosure closure) {
    if (a.failure) return recorded(a);
    a.default_group = group;
    if (a.current && a.current->index == group) {
        a.pending.reset();
        a.current->sequence.exit_reached = false;
        a.current->sequence.loops = 32;
        return Frame{};
    }
    return play_group_animation_restart_with(a, group, 0, ticks, std::move(closure));
}

Status write_current_group(ActorAnimation& a, std::uint16_t group) {
    if (a.failure) return recorded(a);
    if (group == 0xFFFF) {
        a.current.reset();
        return {};
    }
    if (!a.current)
        return Error(fmt::format("{}: writing the current group {} while none is current is unsupported", a.context, group));
    KELVA_TRY(sequence::write_group(a.current->sequence, group));
    a.current->index = group;
    return {};
}

Result<std::int32_t> read_field(const ActorAnimation& a, AnimationField field, std::size_t axis) {
    if (a.failure) return recorded(a);
    switch (field) {
        case AnimationField::Next: return a.pending ? std::int32_t{static_cast<std::int16_t>(a.pending->index)} : -1;
        case AnimationField::NextSpeed: return std::int32_t{a.next_speed};
        case AnimationField::RewindFlag: return a.reverse ? 1 : 0;
        case AnimationField::RealFrame: return std::int32_t{a.frame_progress};
        case AnimationField::MaxGroup:
            if (!a.max_group) return Error(fmt::format("{}: animation control prefix absent; re-export the world", a.context));
            return std::int32_t{*a.max_group};
        case AnimationField::LastRotation: return std::int32_t{a.last_rotation[std::min<std::size_t>(axis, 2)]};
        default: break;
    }
    if (!a.current) return Error(fmt::format("{}: no current group holds {}", a.context, sequence::field_name(field)));
    return sequence::get_field(a.current->sequence, field, axis).value_or(0);
}

Status write_field(ActorAnimation& a, AnimationField field, std::size_t axis, std::uint16_t value) {
    if (a.failure) return recorded(a);
    const auto low = static_cast<std::uint8_t>(value);
    switch (field) {
        case AnimationField::Next:
            if (value == 0xFFFF) a.pending.reset();
            else a.pending = PendingGroup{value, static_cast<std::uint8_t>(a.next_speed - base_or_zero(a, value))};
            return {};
        case AnimationField::NextSpeed:
            a.next_speed = low;
            if (a.pending) a.pending->speed_offset = static_cast<std::uint8_t>(a.next_speed - base_or_zero(a, a.pending->index));
            return {};
        case AnimationField::RewindFlag: a.reverse = low == 1; return {};
        case AnimationField::RealFrame: a.frame_progress = low; return {};
        case AnimationField::MaxGroup: a.max_group = low; return {};
        case AnimationField::LastRotation:
            a.last_rotation[std::min<std::size_t>(axis, 2)] = static_cast<std::int16_t>(value);
            return {};
        default: break;
    }
    if (!a.current) return Error(fmt::format("{}: no current group holds {}", a.context, sequence::field_name(field)));
    sequence::set_field(a.current->sequence, field, axis, value);
    return {};
}

Status set_loop_count(ActorAnimation& a, std::uint8_t loops) {
    if (a.failure) return recorded(a);
    if (!a.current) return Error(fmt::format("{}: no current group for loop count", a.context));
    a.current->sequence.loops = loops;
    return {};
}

Status set_hold(ActorAnimation& a, std::uint8_t delay) {
    if (a.failure) return recorded(a);
    if (a.current) a.current->sequence.delay = delay;
    return {};
}

Status release_hold(ActorAnimation& a) {
    if (a.failure) return recorded(a);
    if (a.current && a.current->sequence.delay == 255) a.current->sequence.delay = 0;
    return {};
}

Status set_reverse(ActorAnimation& a, bool reverse) {
    if (a.failure) return recorded(a);
    a.reverse = reverse;
    return {};
}

Status cancel_pending(ActorAnimation& a, std::uint16_t group) {
    if (a.failure) return recorded(a);
    if (a.pending && a.pending->index == group) a.pending.reset();
    return {};
}

Result<AnimationStatus> status(const ActorAnimation& a) {
    if (a.failure) return recorded(a);
    AnimationStatus s;
    if (a.current) s.current = a.current->index;
    if (a.pending) s.pending = a.pending->index;
    s.frame_progress = a.frame_progress;
    return s;
}

Result<std::optional<std::int16_t>> current_command(const ActorAnimation& a) {
    if (a.failure) return recorded(a);
    if (!a.current) return std::optional<std::int16_t>{};
    return std::optional<std::int16_t>{a.current->sequence.command};
}

Result<std::optional<std::size_t>> current_command_count(const ActorAnimation& a) {
    if (a.failure) return recorded(a);
    if (!a.current) return std::optional<std::size_t>{};
    return std::optional<std::size_t>{a.current->sequence.commands.size()};
}

bool has_animation_id(const ActorAnimation& a, std::uint16_t group) { return group_record(a, group) != nullptr; }

ActorAnimationSnapshot capture(const ActorAnimation& a) {
    ActorAnimationSnapshot s;
    s.context = a.context;
    if (a.groups) s.groups = *a.groups;
    s.default_group = a.default_group;
    if (a.current) s.current = std::pair{a.current->index, sequence::capture(a.current->sequence)};
    s.pending = a.pending;
    s.next_speed = a.next_speed;
    s.frame_progress = a.frame_progress;
    s.reverse = a.reverse;
    s.failure = a.failure;
    s.last_rotation = a.last_rotation;
    s.last_frame = a.last_frame;
    s.max_group = a.max_group;
    return s;
}

namespace {

// Every failure is the text "world {} actor {} animation restore" over its cause.
Result<ActorAnimation> restore_snapshot(const std::string& outer, const ActorAnimationSnapshot& saved,
                                        const std::function<Result<ActorAnimation>()>& install_now) {
    auto fail = [&](Error cause) { return std::move(cause).context(outer); };
    if (saved.version != 3) return fail(Error(fmt::format("unsupported snapshot version {}", saved.version)));
    auto installed = install_now();
    if (!installed.ok()) return fail(installed.error());
    ActorAnimation a = std::move(installed).value();
    if (a.context != saved.context) return fail(Error("actor context mismatch"));
    if (*a.groups != saved.groups) return fail(Error("installed group content mismatch"));
    if (saved.pending && !group_record(a, saved.pending->index))
        return fail(Error(fmt::format("pending group {}: absent", saved.pending->index)));
    if (saved.current) {
        const auto& [index, snapshot] = *saved.current;
        const Value* record = group_record(a, index);
        if (!record) return fail(Error(fmt::format("current group {}: absent", index)));
        auto s = sequence::restore(group_label(a, index), *record, snapshot);
        if (!s.ok()) return fail(s.error());
        s->group_content = a.groups;
        a.current = CurrentGroup{index, std::move(s).value()};
    }
    a.pending = saved.pending;
    if (saved.next_speed) a.next_speed = *saved.next_speed;
    else if (saved.pending)
        a.next_speed = static_cast<std::uint8_t>(saved.pending->speed_offset + base_or_zero(a, saved.pending->index));
    else a.next_speed = 0;
    a.frame_progress = saved.frame_progress;
    a.reverse = saved.reverse;
    a.failure = saved.failure;
    a.last_rotation = saved.last_rotation;
    a.last_frame = saved.last_frame;
    a.max_group = saved.max_group;
    return a;
}

}  // namespace

Result<ActorAnimation> restore(std::string context, const Value& actor, std::optional<std::uint8_t> max_group,
                               const ActorAnimationSnapshot& saved) {
    const std::string outer = context + " animation restore";
    return restore_snapshot(outer, saved, [&] { return install_groups(context, actor, max_group, saved.default_group); });
}

Result<ActorAnimation> restore(const kelva_assets::animation::Animations& document, std::string_view script_name,
                               const ActorAnimationSnapshot& saved) {
    const std::string outer = fmt::format("world {} actor {} animation restore", document.world, script_name);
    return restore_snapshot(outer, saved, [&] { return install(document, script_name, saved.default_group); });
}

Result<AnimationCheckpoint> checkpoint(const ActorAnimation& a) {
    if (a.failure) return recorded(a);
    return AnimationCheckpoint{a.context, a.current, a.pending, a.reverse, a.next_speed, a.frame_progress};
}

Status restore_checkpoint(ActorAnimation& a, const AnimationCheckpoint& saved) {
    if (a.failure) return recorded(a);
    if (saved.context != a.context) return Error(fmt::format("{}: animation checkpoint belongs to another actor", a.context));
    a.current = saved.current;
    a.pending = saved.pending;
    a.reverse = saved.reverse;
    a.next_speed = saved.next_speed;
    a.frame_progress = saved.frame_progress;
    return {};
}

}  // namespace kelva_world::animation::actor
