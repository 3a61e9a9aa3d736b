// labels: world
#include "world/animation/actor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json = kelva_base::json;
using namespace kelva_world::animation::actor;
using kelva_world::animation::sequence::SequenceSnapshot;

namespace {

json::Value parse(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text << (v.ok() ? "" : v.error().text());
    return v.ok() ? std::move(v).value() : json::Value();
}

std::string frame(int n) { return R"({"opcode":0,"frame_reference":)" + std::to_string(n) + "}"; }

// A group whose frames are base+0.. base+count-1, then End (or a loop back when `loops`).
std::string group(int index, int frames, int anim_id = 1, int type = 0, const std::string& tail = R"({"opcode":1})") {
    std::string commands;
    for (int f = 0; f < frames; ++f) commands += frame(index * 100 + f) + ",";
    return R"({"group_index":)" + std::to_string(index) + R"(,"anim_type":)" + std::to_string(type) +
           R"(,"anim_id":)" + std::to_string(anim_id) + R"(,"commands":[)" + commands + tail + "]}";
}

json::Value actor_record(const std::vector<std::string>& groups) {
    std::string list;
    for (const auto& g : groups) list += (list.empty() ? "" : ",") + g;
    return parse(R"({"script_name":"GUARD","animation_groups":[)" + list + "]}");
}

const std::string ctx = "world 3 actor GUARD";

ActorAnimation installed(const std::vector<std::string>& groups, std::uint16_t default_group = 0,
                         std::optional<std::uint8_t> max_group = 7) {
    auto a = install_groups(ctx, actor_record(groups), max_group, default_group);
    EXPECT_TRUE(a.ok()) << (a.ok() ? "" : a.error().message());
    return a.ok() ? std::move(a).value() : ActorAnimation{};
}

std::string shown(const Result<Frame>& r) {
    if (!r.ok()) return "error:" + r.error().message();
    return r.value() ? std::to_string(*r.value()) : "-";
}

}  // namespace

TEST(ActorInstall, GroupIndexes) {
    struct Case { std::string groups; std::string error; };
    const Case cases[] = {
        {R"({"group_index":3},{"group_index":1},{"group_index":3})", "world 3 actor GUARD group 3: duplicate group"},
        {R"({"group_index":65535},{"group_index":0})", ""},
        {R"({"group_index":65536})", "world 3 actor GUARD: group index outside u16 range"},
        {R"({"group_index":-1})", "world 3 actor GUARD: group index absent"},
        {R"({"group_index":"1"})", "world 3 actor GUARD: group index absent"},
    };
    for (const auto& c : cases) {
        auto a = install_groups(ctx, parse(R"({"animation_groups":[)" + c.groups + "]}"), std::nullopt, 0);
        if (c.error.empty()) EXPECT_TRUE(a.ok()) << c.groups;
        else EXPECT_EQ(a.ok() ? "installed" : a.error().message(), c.error);
    }
    EXPECT_EQ(install_groups(ctx, parse(R"({"animation_groups":{}})"), std::nullopt, 0).error().message(),
              "world 3 actor GUARD: groups absent");
    EXPECT_EQ(install_groups(ctx, parse("[]"), std::nullopt, 0).error().message(), "world 3 actor GUARD: groups absent");
}

TEST(ActorPlayback, DefaultGroupAndRequests) {
    ActorAnimation a = installed({group(0, 2, 1, 0, R"({"opcode":2,"value":0})"), group(5, 2), group(6, 1), group(7, 1), group(9, 1)});
    EXPECT_EQ(shown(step_plain(a, 1)), "0");
    EXPECT_EQ(a.current->index, 0);
    // While the default runs, another group starts at once; the default itself changes nothing.
    EXPECT_EQ(shown(play_group_animation_plain(a, 0, 0, 1)), "-");
    EXPECT_EQ(shown(play_group_animation_plain(a, 5, 0, 1)), "500");
    EXPECT_EQ(a.current->index, 5);
    // While 5 runs: 7 waits, 6 is ignored while 7 waits, 9 replaces it.
    EXPECT_EQ(shown(play_group_animation_plain(a, 7, 0, 1)), "-");
    EXPECT_EQ(a.pending->index, 7);
    EXPECT_EQ(shown(play_group_animation_plain(a, 6, 0, 1)), "-");
    EXPECT_EQ(a.pending->index, 7);
    EXPECT_EQ(shown(play_group_animation_plain(a, 9, 0, 1)), "-");
    EXPECT_EQ(a.pending->index, 9);
    // Group 5 plays to its End, then 9 starts.
    EXPECT_EQ(shown(step_plain(a, 1)), "501");
    EXPECT_EQ(shown(step_plain(a, 1)), "900");
    auto st = status(a);
    EXPECT_EQ(st->current, 9);
    EXPECT_EQ(st->pending, -1);

    // A missing group falls back to the default; with that missing too nothing is pending.
    ActorAnimation b = installed({group(2, 1, 4)}, 0);
    request_group(b, 8, 3);
    EXPECT_FALSE(b.pending);
    EXPECT_EQ(b.next_speed, 3);
    ActorAnimation c = installed({group(0, 1, 4)}, 0);
    request_group(c, 8, 3);
    EXPECT_EQ(c.pending, (PendingGroup{0, 3}));
    EXPECT_EQ(c.next_speed, 7);
}

TEST(ActorPlayback, ExitPointsGiveWayOnlyForTypedGroups) {
    const std::string tail = R"({"opcode":3,"value":0},{"opcode":2,"value":0})";
    for (int type : {0, 1, 2}) {
        ActorAnimation a = installed({group(0, 1), group(4, 1, 1, type, tail), group(8, 1)}, 0);
        ASSERT_EQ(shown(play_group_animation_plain(a, 4, 0, 0)), "400");
        EXPECT_EQ(shown(play_group_animation_plain(a, 8, 0, 0)), "-");
        // The exit request makes the ExitJump taken; a typed group then gives way.
        EXPECT_EQ(shown(step_plain(a, 1)), "400");
        EXPECT_FALSE(a.current->sequence.exit_reached);
        EXPECT_EQ(shown(step_plain(a, 1)), "400");
        EXPECT_TRUE(a.current->sequence.exit_reached);
        EXPECT_EQ(shown(step_plain(a, 1)), type == 0 ? "400" : "800") << type;
    }
    // A pending default group does not take over at the exit point.
    ActorAnimation d = installed({group(0, 1), group(4, 1, 1, 1, tail)}, 0);
    ASSERT_EQ(shown(play_group_animation_plain(d, 4, 0, 0)), "400");
    request_group(d, 0, 0);
    EXPECT_EQ(shown(step_plain(d, 1)), "400");
    EXPECT_EQ(shown(step_plain(d, 1)), "400");
    EXPECT_EQ(d.current->index, 4);
}

TEST(ActorPlayback, ReplacementCycleFailsTheActor) {
    ActorAnimation a = installed({R"({"group_index":0,"anim_type":0,"anim_id":1,"commands":[{"opcode":1}]})", group(2, 1)});
    EXPECT_EQ(shown(step_plain(a, 0)), "error:world 3 actor GUARD group 0: replacement cycle has no displayed frame");
    EXPECT_EQ(shown(step_plain(a, 1)), "error:world 3 actor GUARD group 0: replacement cycle has no displayed frame");
    EXPECT_EQ(shown(play_group_animation_plain(a, 2, 0, 1)), "error:world 3 actor GUARD group 0: replacement cycle has no displayed frame");
    EXPECT_FALSE(read_field(a, AnimationField::Next, 0).ok());
    EXPECT_FALSE(checkpoint(a).ok());
    EXPECT_TRUE(has_animation_id(a, 2));
    EXPECT_FALSE(has_animation_id(a, 1));
}

TEST(ActorPlayback, RestartsFramesAndDefaults) {
    const std::string tail = R"({"opcode":3,"value":0},{"opcode":2,"value":0})";
    ActorAnimation a = installed({group(0, 1), group(3, 4, 1, 0, tail)}, 0);
    ASSERT_EQ(shown(play_group_animation_plain(a, 3, 0, 0)), "300");
    request_group(a, 0, 0);
    EXPECT_EQ(shown(play_group_animation_restart_with(a, 3, 0, 0, [](const AnimationSoundRequest&) -> kelva_base::Status { return {}; })), "-");
    EXPECT_FALSE(a.pending);
    a.current->sequence.exit_reached = true;
    a.current->sequence.command = 2;
    EXPECT_EQ(shown(play_group_animation_restart_with(a, 3, 0, 0, nullptr)), "300");
    EXPECT_EQ(a.current->sequence.command, 0);

    // From a frame: no change while far enough, else a restart at the n-th frame.
    a.frame_progress = 3;
    EXPECT_EQ(shown(play_group_from_frame_with(a, 3, 0, 2, nullptr)), "-");
    a.frame_progress = 1;
    EXPECT_EQ(shown(play_group_from_frame_with(a, 3, 0, 2, nullptr)), "302");
    EXPECT_EQ(a.frame_progress, 2);
    EXPECT_EQ(shown(play_group_from_frame_with(a, 4, 0, 0, nullptr)), "error:world 3 actor GUARD group 4: absent");

    EXPECT_EQ(shown(set_default_group_restart(a, 3, 0, nullptr)), "-");
    EXPECT_EQ(a.current->sequence.loops, 32);
    EXPECT_FALSE(a.current->sequence.exit_reached);
    EXPECT_EQ(a.default_group, 3);
    // Changing the default while the old default runs restarts with the new one.
    ActorAnimation b = installed({group(0, 1, 1, 0, R"({"opcode":2,"value":0})"), group(3, 1)}, 0);
    ASSERT_EQ(shown(step_plain(b, 0)), "0");
    EXPECT_EQ(shown(set_default_group_with(b, 3, 0, nullptr)), "300");
    EXPECT_EQ(b.current->index, 3);
}

TEST(ActorPlayback, SoundsAreAbandonedWithTheGroup) {
    const std::string sound = R"({"opcode":4,"sound_param":3,"volume_shift":1},)";
    ActorAnimation a = installed({R"({"group_index":0,"anim_type":0,"anim_id":1,"commands":[)" + sound + frame(1) +
                                      R"(,{"opcode":2,"value":1}]})",
                                  group(5, 1)});
    std::vector<AnimationSoundRequest::Kind> kinds;
    auto closure = [&](const AnimationSoundRequest& r) -> kelva_base::Status {
        kinds.push_back(r.kind);
        return {};
    };
    ASSERT_EQ(shown(step_with(a, 0, closure)), "1");
    EXPECT_EQ(shown(play_group_animation_with(a, 5, 0, 0, closure)), "500");
    EXPECT_EQ(kinds, (std::vector{AnimationSoundRequest::Kind::Effect, AnimationSoundRequest::Kind::Abandoned}));
    // Without a callback the abandonment fails and the group stays.
    ActorAnimation b = installed({R"({"group_index":0,"anim_type":0,"anim_id":1,"commands":[)" + sound + frame(1) +
                                      R"(,{"opcode":2,"value":1}]})",
                                  group(5, 1)});
    ASSERT_EQ(shown(step_with(b, 0, closure)), "1");
    EXPECT_EQ(shown(play_group_animation_plain(b, 5, 0, 0)), "error:world 3 actor GUARD group 0: animation sound dispatch unsupported");
    EXPECT_EQ(b.current->index, 0);
    EXPECT_FALSE(b.failure);
}

TEST(ActorFields, ActorHeldAndSequenceHeld) {
    ActorAnimation a = installed({group(0, 2, 4), group(2, 1, 10)}, 0, std::nullopt);
    EXPECT_EQ(read_field(a, AnimationField::Speed, 0).error().message(), "world 3 actor GUARD: no current group holds Speed");
    EXPECT_EQ(read_field(a, AnimationField::MaxGroup, 0).error().message(),
              "world 3 actor GUARD: animation control prefix absent; re-export the world");
    EXPECT_EQ(set_loop_count(a, 2).error().message(), "world 3 actor GUARD: no current group for loop count");
    EXPECT_EQ(write_current_group(a, 2).error().message(),
              "world 3 actor GUARD: writing the current group 2 while none is current is unsupported");

    ASSERT_TRUE(write_field(a, AnimationField::NextSpeed, 0, 0x10C).ok());
    ASSERT_TRUE(write_field(a, AnimationField::Next, 0, 2).ok());
    EXPECT_EQ(a.pending, (PendingGroup{2, 2}));  // 12 - base 10
    EXPECT_EQ(*read_field(a, AnimationField::Next, 0), 2);
    ASSERT_TRUE(write_field(a, AnimationField::Next, 0, 0xFFFF).ok());
    EXPECT_EQ(*read_field(a, AnimationField::Next, 0), -1);
    ASSERT_TRUE(write_field(a, AnimationField::RewindFlag, 0, 0x101).ok());
    EXPECT_EQ(*read_field(a, AnimationField::RewindFlag, 0), 1);
    ASSERT_TRUE(write_field(a, AnimationField::RewindFlag, 0, 2).ok());
    EXPECT_EQ(*read_field(a, AnimationField::RewindFlag, 0), 0);
    ASSERT_TRUE(write_field(a, AnimationField::LastRotation, 1, 0xFFFE).ok());
    EXPECT_EQ(*read_field(a, AnimationField::LastRotation, 1), -2);
    ASSERT_TRUE(write_field(a, AnimationField::MaxGroup, 0, 0x1FF).ok());
    EXPECT_EQ(*read_field(a, AnimationField::MaxGroup, 0), 255);

    ASSERT_EQ(shown(step_plain(a, 0)), "0");
    EXPECT_EQ(*read_field(a, AnimationField::Speed, 0), 4);
    ASSERT_TRUE(write_field(a, AnimationField::Position, 2, 9).ok());
    EXPECT_EQ(*read_field(a, AnimationField::Position, 2), 9);
    ASSERT_TRUE(set_hold(a, 255).ok());
    EXPECT_EQ(shown(step_plain(a, 100)), "-");
    ASSERT_TRUE(release_hold(a).ok());
    EXPECT_EQ(a.current->sequence.delay, 0);
    ASSERT_TRUE(write_current_group(a, 2).ok());
    EXPECT_EQ(a.current->index, 2);
    EXPECT_EQ(*current_command_count(a).value(), 2u);
    ASSERT_TRUE(write_current_group(a, 0xFFFF).ok());
    EXPECT_FALSE(current_command(a).value());
}

TEST(ActorSnapshot, CaptureAndRestore) {
    const std::vector<std::string> groups = {group(0, 2, 1, 0, R"({"opcode":2,"value":0})"), group(3, 6, 2), group(4, 1, 10)};
    const json::Value record = actor_record(groups);
    ActorAnimation a = installed(groups, 0);
    ASSERT_EQ(shown(play_group_animation_plain(a, 3, 0, 0)), "300");
    for (int i = 0; i < 5; ++i) (void)step_plain(a, 1);
    a.last_frame = 302;
    a.last_rotation = {1, 2, 3};
    const ActorAnimationSnapshot saved = capture(a);
    auto back = restore(ctx, record, 7, saved);
    ASSERT_TRUE(back.ok()) << back.error().chained();
    EXPECT_EQ(back->current->index, 3);
    EXPECT_EQ(back->current->sequence.command, a.current->sequence.command);
    EXPECT_EQ(back->current->sequence.group_content, back->groups);
    EXPECT_EQ(back->last_frame, 302u);
    EXPECT_EQ(shown(step_plain(*back, 1)), shown(step_plain(a, 1)));

    struct Case { std::function<void(ActorAnimationSnapshot&)> change; const json::Value* record; std::string cause; };
    const json::Value changed = actor_record({group(0, 2, 1, 0, R"({"opcode":2,"value":0})"), group(3, 6, 3), group(4, 1, 10)});
    const json::Value fewer = actor_record({group(0, 2, 1, 0, R"({"opcode":2,"value":0})"), group(3, 6, 2)});
    const Case cases[] = {
        {[](auto& s) { s.version = 2; }, &record, "unsupported snapshot version 2"},
        {[](auto& s) { s.context = "world 4 actor GUARD"; }, &record, "actor context mismatch"},
        {[](auto&) {}, &changed, "installed group content mismatch"},
        {[](auto&) {}, &fewer, "installed group content mismatch"},
        {[](auto& s) { s.pending = PendingGroup{9, 0}; }, &record, "pending group 9: absent"},
        {[](auto& s) { s.current->first = 8; }, &record, "current group 8: absent"},
        {[](auto& s) { s.current->second.command = 40; }, &record, "world 3 actor GUARD group 3 command 40: saved cursor outside group"},
    };
    for (const auto& c : cases) {
        ActorAnimationSnapshot s = saved;
        c.change(s);
        auto r = restore(ctx, *c.record, 7, s);
        ASSERT_FALSE(r.ok()) << c.cause;
        EXPECT_EQ(r.error().message(), "world 3 actor GUARD animation restore");
        EXPECT_EQ(r.error().causes().front(), c.cause);
    }

    // Idle with a pending request and no saved speed: offset plus base speed.
    ActorAnimationSnapshot idle = capture(installed(groups, 0));
    idle.pending = PendingGroup{4, 2};
    idle.next_speed.reset();
    auto restored = restore(ctx, record, 7, idle);
    ASSERT_TRUE(restored.ok());
    EXPECT_EQ(restored->next_speed, 12);
    EXPECT_FALSE(restored->current);

    // A failed actor restores failed with the same text.
    ActorAnimation failed = installed(groups, 0);
    failed.failure = "world 3 actor GUARD group 0 command 9: outside group";
    auto again = restore(ctx, record, 7, capture(failed));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(shown(step_plain(*again, 1)), "error:world 3 actor GUARD group 0 command 9: outside group");
}

TEST(ActorSnapshot, Checkpoints) {
    const std::string sound = R"({"opcode":4,"sound_param":3,"volume_shift":1},)";
    const std::vector<std::string> groups = {group(0, 1), group(3, 8, 1),
                                             R"({"group_index":7,"anim_type":0,"anim_id":1,"commands":[)" + sound + frame(700) + "]}"};
    ActorAnimation a = installed(groups, 0);
    ASSERT_EQ(shown(play_group_animation_plain(a, 3, 0, 0)), "300");
    for (int i = 0; i < 6; ++i) (void)step_plain(a, 1);
    ASSERT_EQ(a.current->sequence.command, 5);
    auto cp = checkpoint(a);
    ASSERT_TRUE(cp.ok());
    std::vector<AnimationSoundRequest::Kind> kinds;
    auto closure = [&](const AnimationSoundRequest& r) -> kelva_base::Status {
        kinds.push_back(r.kind);
        return {};
    };
    ASSERT_EQ(shown(play_group_animation_restart_with(a, 7, 0, 0, closure)), "700");
    ASSERT_TRUE(restore_checkpoint(a, *cp).ok());
    EXPECT_EQ(a.current->index, 3);
    EXPECT_EQ(a.current->sequence.command, 5);
    EXPECT_EQ(kinds, std::vector{AnimationSoundRequest::Kind::Effect});  // no Abandoned for 7
    ASSERT_TRUE(restore_checkpoint(a, *cp).ok());  // can be put back again

    ActorAnimation other = *install_groups("world 3 actor DOG", actor_record(groups), std::nullopt, 0);
    EXPECT_EQ(restore_checkpoint(other, *cp).error().message(), "world 3 actor DOG: animation checkpoint belongs to another actor");
    EXPECT_FALSE(other.current);
}

namespace {

kelva_assets::animation::Animations document(const std::string& actors, std::uint32_t version = 2) {
    kelva_assets::animation::Animations doc;
    doc.version = version;
    doc.world = 3;
    doc.metadata = parse(R"({"actors":[)" + actors + "]}");
    return doc;
}

}  // namespace

TEST(ActorInstall, FromTheAnimationsDocument) {
    const std::string guard = R"({"script_name":"Guard","anim_control_prefix":7,"animation_groups":[)" + group(0, 2, 2) +
                              "," + group(4, 1) + "]}";
    const auto doc = document(guard);
    auto a = install(doc, "GUARD", 4);
    ASSERT_TRUE(a.ok()) << a.error().message();
    EXPECT_EQ(a->context, "world 3 actor GUARD");
    EXPECT_EQ(a->max_group, 7);
    EXPECT_EQ(a->default_group, 4);
    EXPECT_EQ(a->groups->size(), 2u);

    auto started = install_and_start_with(doc, "GUARD", 1, [](const AnimationSoundRequest&) -> kelva_base::Status { return {}; });
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(started->second, 0u);
    EXPECT_EQ(started->first.current->index, 0);

    EXPECT_EQ(install(doc, "DOG", 0).error().message(), "world 3 actor DOG: absent");
    EXPECT_EQ(install(document(guard, 1), "GUARD", 0).error().message(),
              "world 3: animation schema 1 unsupported; re-export the world");
    auto no_prefix = install(document(R"({"script_name":"GUARD","animation_groups":[]})"), "GUARD", 0);
    ASSERT_TRUE(no_prefix.ok());
    EXPECT_EQ(read_field(*no_prefix, AnimationField::MaxGroup, 0).error().message(),
              "world 3 actor GUARD: animation control prefix absent; re-export the world");

    // A session restores against the document as exported now.
    auto back = restore(doc, "GUARD", capture(started->first));
    ASSERT_TRUE(back.ok()) << back.error().chained();
    EXPECT_EQ(back->current->index, 0);
    const auto reexported = document(R"({"script_name":"Guard","anim_control_prefix":7,"animation_groups":[)" +
                                     group(0, 2, 3) + "," + group(4, 1) + "]}");
    auto stale = restore(reexported, "GUARD", capture(started->first));
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().chained(), "world 3 actor GUARD animation restore: installed group content mismatch");
    auto gone = restore(doc, "DOG", capture(started->first));
    EXPECT_EQ(gone.error().chained(), "world 3 actor DOG animation restore: world 3 actor DOG: absent");
}
