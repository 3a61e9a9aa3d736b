// labels: world
#include "world/animation/sequence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json = kelva_base::json;
using namespace kelva_world::animation::sequence;

namespace {

json::Value parse(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? std::move(v).value() : json::Value();
}

// A group record with the given command objects.
json::Value group(const std::string& commands, int anim_id = 1, int anim_type = 0, int group_index = 0) {
    return parse(R"({"anim_type":)" + std::to_string(anim_type) + R"(,"anim_id":)" + std::to_string(anim_id) +
                 R"(,"group_index":)" + std::to_string(group_index) + R"(,"commands":[)" + commands + "]}");
}

std::string frame(long long n) { return R"({"opcode":0,"frame_reference":)" + std::to_string(n) + "}"; }
std::string op(int opcode, const std::string& operands = "") {
    return R"({"opcode":)" + std::to_string(opcode) + (operands.empty() ? "" : "," + operands) + "}";
}

AnimationSequence decoded(const std::string& commands, int anim_id = 1, std::uint8_t loops = 0, int anim_type = 0) {
    auto s = decode("G", group(commands, anim_id, anim_type), loops, 0);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().message());
    return s.ok() ? std::move(s).value() : AnimationSequence{};
}

// Records every request and answers a fixed decision.
struct Recorder {
    std::vector<AnimationSoundRequest> requests;
    std::uint8_t decision = 0;
    AnimationSoundDispatch callback() {
        return [this](const AnimationSoundRequest& r) -> kelva_base::Result<std::uint8_t> {
            requests.push_back(r);
            return decision;
        };
    }
};

std::string frames_text(AnimationSequence& s, std::vector<std::uint32_t> ticks, const AnimationSoundDispatch* cb = nullptr,
                        bool reverse = false, bool exit_request = false) {
    std::string out;
    std::uint8_t counter = 0;
    for (auto t : ticks) {
        auto r = step(s, t, exit_request, cb, counter, reverse);
        if (!out.empty()) out += ' ';
        if (!r.ok()) return out + "error:" + r.error().message();
        out += r.value() ? std::to_string(*r.value()) : "-";
    }
    return out;
}

}  // namespace

TEST(SequenceDecode, EveryOpcodeAndEachRefusal) {
    struct Case { std::string command; std::string error; };  // empty error: decodes
    const Case cases[] = {
        {frame(7), ""},
        {frame(4294967295), ""},
        {op(0, R"("frame_reference":4294967296)"), "number too large to fit in target type"},
        {op(0, R"("frame_reference":-1)"), "G command 0: file frame reference absent; re-export the world"},
        {op(0), "G command 0: file frame reference absent; re-export the world"},
        {op(1), ""},
        {op(2, R"("value":0)"), ""},
        {op(2, R"("value":"0")"), "G command 0: invalid target"},
        {op(3, R"("value":-3)"), "G command 0: invalid target"},
        {op(2, R"("value":1)"), "G command 0: target 1 outside group"},
        {op(14, R"("value":1.0)"), "G command 0: invalid target"},
        {op(4), ""},
        {op(4, R"("sound_param":"x","volume_shift":1e3)"), ""},
        {op(5), ""},
        {op(6, R"("x":1,"y":-2147483648,"z":2147483647)"), ""},
        {op(6, R"("x":1,"y":2147483648,"z":0)"), "G command 0: operand y absent"},
        {op(8, R"("x":1,"y":2)"), "G command 0: operand z absent"},
        {op(7, R"("axis":4294967295,"value":-5)"), ""},
        {op(9, R"("axis":4294967296,"value":0)"), "G command 0: axis operands absent"},
        {op(7, R"("axis":1)"), "G command 0: axis operands absent"},
        {op(10, R"("target_group":4294967295,"target_frame":0)"), ""},
        {op(10, R"("target_frame":0)"), "G command 0: operand target_group absent"},
        {op(10, R"("target_group":3.0,"target_frame":"x")"), "G command 0: operand target_group absent"},
        {op(10, R"("target_group":3,"target_frame":3e0)"), "G command 0: operand target_frame absent"},
        {op(10, R"("target_group":4294967296,"target_frame":0)"), "G command 0: operand target_group absent"},
        {op(11, R"("value":4294967295)"), ""},
        {op(11, R"("value":-1)"), "G command 0: event operand absent"},
        {op(11, R"("value":4294967296)"), "G command 0: event operand outside u32 range"},
        {op(12, R"("value":-2147483648)"), ""},
        {op(12, R"("value":2147483648)"), "G command 0: delay operand outside i32 range"},
        {op(12, R"("value":-2147483649)"), "G command 0: delay operand outside i32 range"},
        {op(12, R"("value":2.5)"), "G command 0: delay operand absent"},
        {op(12, R"("value":"5")"), "G command 0: delay operand absent"},
        {op(12, R"("value":9223372036854775808)"), "G command 0: delay operand absent"},
        {op(13, R"("value":-9223372036854775808)"), ""},
        {op(13, R"("value":9223372036854775808)"), "G command 0: repeat operand absent"},
        {op(15, R"("trigger_mask":4,"target_group":0)"), ""},
        {op(15, R"("trigger_mask":4294967296,"target_group":4294967296)"), "G command 0: trigger mask outside u32 range"},
        {op(15, R"("trigger_mask":1,"target_group":4294967296)"), "G command 0: transition target outside u32 range"},
        {op(15, R"("target_group":4294967296)"), ""},  // becomes unsupported
        {op(42), ""},
        {op(255), ""},
        {op(256), "number too large to fit in target type"},
        {R"({"opcode":-1})", "G command 0: opcode absent"},
        {R"({"name":"End"})", "G command 0: opcode absent"},
        {R"([1])", "G command 0: opcode absent"},
    };
    for (const auto& c : cases) {
        auto s = decode("G", group(c.command), 0, 0);
        if (c.error.empty()) EXPECT_TRUE(s.ok()) << c.command << ": " << (s.ok() ? "" : s.error().message());
        else if (s.ok()) ADD_FAILURE() << c.command << " decoded";
        else EXPECT_EQ(s.error().message(), c.error) << c.command;
    }
}

TEST(SequenceDecode, RangeFailuresCarryTheConversionCause) {
    auto event = decode("G", group(op(11, R"("value":4294967296)")), 0, 0);
    ASSERT_FALSE(event.ok());
    EXPECT_EQ(event.error().causes(), std::vector<std::string>{"number too large to fit in target type"});
    auto delay = decode("G", group(op(12, R"("value":-2147483649)")), 0, 0);
    ASSERT_FALSE(delay.ok());
    EXPECT_EQ(delay.error().causes(), std::vector<std::string>{"number too small to fit in target type"});
    auto absent = decode("G", group(op(11, R"("value":-1)")), 0, 0);
    EXPECT_TRUE(absent.error().causes().empty());
}

TEST(SequenceDecode, RecordKeysAndCounters) {
    struct Case { std::string record; std::string error; };
    const Case cases[] = {
        {R"({"anim_id":1,"commands":[]})", "G: group type absent"},
        {R"({"anim_type":65536,"anim_id":1,"commands":[]})", "G: group type outside u16 range"},
        {R"({"anim_type":0,"anim_id":-1,"commands":[]})", "G: frame countdown absent"},
        {R"({"anim_type":0,"anim_id":65536,"commands":[]})", "G: frame countdown outside u16 range"},
        {R"({"anim_type":0,"anim_id":1,"commands":{}})", "G: command table absent"},
        {R"([0,1,[]])", "G: group type absent"},
    };
    for (const auto& c : cases) {
        auto s = decode("G", parse(c.record), 0, 0);
        ASSERT_FALSE(s.ok()) << c.record;
        EXPECT_EQ(s.error().message(), c.error);
    }
    // The fifth command reports index 4.
    auto fifth = decode("G", group(op(1) + "," + op(1) + "," + op(1) + "," + op(1) + "," + op(12)), 0, 0);
    EXPECT_EQ(fifth.error().message(), "G command 4: delay operand absent");

    auto s = decode("G", group(frame(1), 3, 0x102, 70000), 0, 254);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->speed, 1);
    EXPECT_EQ(s->countdown, 1);
    EXPECT_TRUE(s->group_type_2);
    EXPECT_FALSE(s->group_type_1);
    EXPECT_EQ(s->group_index, 70000 & 0xFFFF);
    EXPECT_EQ(decode("G", group(frame(1), 300), 0, 0)->speed, 44);
    EXPECT_EQ(decode("G", parse(R"({"anim_type":1,"anim_id":1,"group_index":-4,"commands":[]})"), 0, 0)->group_index, 0);
}

TEST(SequenceOperandReader, AcceptsOnlyDigitIntegersWithinThirtyTwoBits) {
    const auto cmd = parse(R"({"a":0,"b":4294967295,"c":4294967296,"d":-1,"e":3.0,"f":3e0,"g":"3","h":true,"i":null})");
    EXPECT_EQ(*read_command_operand(cmd, "ctx", 2, "a"), 0u);
    EXPECT_EQ(*read_command_operand(cmd, "ctx", 2, "b"), 4294967295u);
    for (const char* key : {"c", "d", "e", "f", "g", "h", "i", "missing"})
        EXPECT_EQ(read_command_operand(cmd, "ctx", 2, key).error().message(),
                  std::string("ctx command 2: operand ") + key + " absent");
    EXPECT_FALSE(read_command_operand(parse("[1,2]"), "ctx", 0, "a").ok());
    EXPECT_FALSE(read_command_operand(parse(R"("a")"), "ctx", 0, "a").ok());
}

TEST(SequenceStep, CountdownSkippingAndEnd) {
    AnimationSequence a = decoded(frame(10) + "," + frame(11) + "," + op(1), 2);
    EXPECT_EQ(frames_text(a, {1, 1, 1, 1, 1, 1}), "10 10 11 11 - -");
    EXPECT_TRUE(a.ended);

    // Speed 1: one frame by the countdown, two more skipped, the counter follows.
    AnimationSequence b = decoded(frame(1) + "," + frame(2) + "," + frame(3) + "," + frame(4), 1);
    std::uint8_t counter = 0;
    EXPECT_EQ(*step(b, 1, false, nullptr, counter, false).value(), 1u);
    EXPECT_EQ(*step(b, 3, false, nullptr, counter, false).value(), 4u);
    EXPECT_EQ(counter, 3);

    // Zero ticks shows the first frame and changes no counter.
    AnimationSequence c = decoded(frame(9), 5);
    EXPECT_EQ(frames_text(c, {0}), "9");
    EXPECT_EQ(c.countdown, 5);

    // Speed 0 lasts 256 ticks.
    AnimationSequence d = decoded(frame(1) + "," + frame(2) + "," + frame(3), 0);
    std::vector<std::uint32_t> ones(258, 1);
    std::string shown = frames_text(d, ones);
    EXPECT_EQ(shown.substr(0, 4), "2 2 ");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '2'), 256);
    EXPECT_EQ(shown.substr(shown.size() - 5), "2 3 3");
}

TEST(SequenceStep, LoopsExitsAndCycles) {
    AnimationSequence cycle = decoded(op(2, R"("value":0)"));
    EXPECT_EQ(frames_text(cycle, {0}), "error:G command 0: control cycle has no displayed frame");
    EXPECT_EQ(frames_text(cycle, {5}), "error:G command 0: control cycle has no displayed frame");
    EXPECT_EQ(cycle.failure, "G command 0: control cycle has no displayed frame");

    const std::string looped = frame(1) + "," + op(2, R"("value":0)") + "," + frame(2);
    AnimationSequence three = decoded(looped, 1, 3);
    EXPECT_EQ(frames_text(three, {1, 1, 1, 1}), "1 1 1 2");
    AnimationSequence forever = decoded(looped, 1, 0);
    EXPECT_EQ(frames_text(forever, {1, 1, 1, 1, 1}), "1 1 1 1 1");

    const std::string exit = frame(1) + "," + op(3, R"("value":3)") + "," + op(2, R"("value":0)") + "," + frame(5);
    AnimationSequence passed = decoded(exit);
    EXPECT_EQ(frames_text(passed, {1, 1, 1}), "1 1 1");
    EXPECT_FALSE(passed.exit_reached);
    AnimationSequence taken = decoded(exit);
    EXPECT_EQ(frames_text(taken, {1, 1}, nullptr, false, true), "1 5");
    EXPECT_TRUE(taken.exit_reached);
    // A type-2 group whose pending group is the default keeps playing.
    AnimationSequence kept = decoded(exit, 1, 0, 2);
    kept.pending_is_default = true;
    EXPECT_EQ(frames_text(kept, {1, 1}, nullptr, false, true), "1 1");

    // Repeat jumps without a frame reset, then falls through.
    AnimationSequence repeat = decoded(op(13, R"("value":258)") + "," + frame(1) + "," + op(14, R"("value":1)") + "," + frame(2));
    EXPECT_EQ(frames_text(repeat, {1, 1, 1, 1}), "1 1 1 2");
}

TEST(SequenceStep, Delays) {
    const std::string held = op(12, R"("value":5)") + "," + frame(7);
    AnimationSequence s = decoded(held, 3);
    EXPECT_EQ(frames_text(s, {1, 3}), "- -");
    EXPECT_EQ(s.delay, 2);
    std::uint8_t counter = 0;
    EXPECT_EQ(*step(s, 2, false, nullptr, counter, false).value(), 7u);

    AnimationSequence fast = decoded(held, 1);
    EXPECT_EQ(frames_text(fast, {1, 3, 2}), "- - error:G command 2: outside group");

    AnimationSequence forever = decoded(op(12, R"("value":-1)") + "," + frame(7), 1);
    EXPECT_EQ(frames_text(forever, {1, 1000, 4000000000u}), "- - -");
    EXPECT_EQ(forever.delay, 255);
}

TEST(SequenceStep, SoundsEventsAndTransitions) {
    Recorder rec;
    const AnimationSoundDispatch cb = rec.callback();
    AnimationSequence s = decoded(op(4, R"("sound_param":511,"volume_shift":-512)") + "," + op(11, R"("value":9)") + "," +
                                  frame(3) + "," + op(1), 1);
    EXPECT_EQ(frames_text(s, {1, 1, 1}, &cb), "3 - -");
    ASSERT_EQ(rec.requests.size(), 3u);
    EXPECT_EQ(rec.requests[0].kind, AnimationSoundRequest::Kind::Effect);
    EXPECT_EQ(rec.requests[0].effect, 511);
    EXPECT_EQ(rec.requests[0].rate, -32768);
    EXPECT_EQ(rec.requests[1].kind, AnimationSoundRequest::Kind::Event);
    EXPECT_EQ(rec.requests[1].value, 9u);
    EXPECT_EQ(rec.requests[2].kind, AnimationSoundRequest::Kind::Finished);
    EXPECT_FALSE(s.sound_requested);

    struct Refusal { std::string command; bool with_callback; std::string error; };
    const Refusal refusals[] = {
        {op(4, R"("sound_param":512,"volume_shift":0)"), true, "G command 0: sound effect outside signed ten-bit range"},
        {op(4, R"("sound_param":0)"), true, "G command 0: sound rate outside signed ten-bit range"},
        {op(4, R"("sound_param":0,"volume_shift":0)"), false, "G command 0: opcode 4 playback unsupported"},
        {op(11, R"("value":1)"), false, "G command 0: opcode 11 playback unsupported"},
        {op(15, R"("trigger_mask":1,"target_group":0)"), false, "G command 0: opcode 15 playback unsupported"},
        {op(15, R"("trigger_mask":1)"), true, "G command 0: opcode 15 playback unsupported"},
        {op(42), true, "G command 0: opcode 42 playback unsupported"},
    };
    for (const auto& r : refusals) {
        AnimationSequence bad = decoded(r.command + "," + frame(1));
        EXPECT_EQ(frames_text(bad, {0}, r.with_callback ? &cb : nullptr), "error:" + r.error) << r.command;
    }

    // A failing callback is wrapped with its causes.
    const AnimationSoundDispatch failing = [](const AnimationSoundRequest&) -> kelva_base::Result<std::uint8_t> {
        return kelva_base::Error("mixer gone").context("cue refused");
    };
    AnimationSequence wrapped = decoded(op(11, R"("value":1)") + "," + frame(1));
    EXPECT_EQ(frames_text(wrapped, {0}, &failing), "error:G command 0: animation sound dispatch failed: cue refused: mixer gone");

    // Transition decisions: 0 next, 1 jump, others end without a frame.
    const std::string transition = op(15, R"("trigger_mask":2,"target_group":2)") + "," + frame(1) + "," + frame(2);
    for (auto [decision, want] : {std::pair{0, "1"}, std::pair{1, "2"}, std::pair{7, "-"}}) {
        Recorder r;
        r.decision = static_cast<std::uint8_t>(decision);
        const AnimationSoundDispatch c = r.callback();
        AnimationSequence t = decoded(transition);
        EXPECT_EQ(frames_text(t, {0}, &c), want) << decision;
        ASSERT_EQ(r.requests.size(), 1u);
        EXPECT_EQ(r.requests[0].trigger_mask, 2u);
        EXPECT_EQ(t.exit_reached, decision == 1);
    }
    // Trigger mask 4 follows the gate and dispatches nothing; a target past the
    // group fails only when taken.
    const std::string gated = op(15, R"("trigger_mask":4,"target_group":65538)") + "," + frame(1) + "," + frame(2);
    AnimationSequence closed = decoded(gated);
    EXPECT_EQ(frames_text(closed, {0}), "1");
    AnimationSequence open = decoded(gated);
    open.transition_gate = true;
    EXPECT_EQ(frames_text(open, {0}), "2");
    AnimationSequence beyond = decoded(op(15, R"("trigger_mask":4,"target_group":9)") + "," + frame(1));
    beyond.transition_gate = true;
    EXPECT_EQ(frames_text(beyond, {0}), "error:G command 9: outside group");
}

TEST(SequenceStep, VectorsAndAxes) {
    AnimationSequence s = decoded(op(6, R"("x":200,"y":-1,"z":3)") + "," + op(8, R"("x":1,"y":2,"z":-4096)") + "," +
                                  op(7, R"("axis":7,"value":70000)") + "," + op(5) + "," + frame(1));
    EXPECT_EQ(frames_text(s, {0}), "1");
    EXPECT_EQ(s.position, (Vec3i16{-14336, -256, static_cast<std::int16_t>(70000 & 0xFFFF)}));
    EXPECT_EQ(s.rotation, (Vec3i16{8, 16, -32768}));
    EXPECT_TRUE(s.translation_suppressed);
    // The next frame resets them.
    AnimationSequence t = decoded(op(6, R"("x":1,"y":1,"z":1)") + "," + op(5) + "," + frame(1) + "," + frame(2));
    EXPECT_EQ(frames_text(t, {1, 1}), "1 2");
    EXPECT_EQ(t.position, (Vec3i16{}));
    EXPECT_FALSE(t.translation_suppressed);
}

TEST(SequenceStep, EveryCommandPlayedBackwards) {
    Recorder rec;
    const AnimationSoundDispatch cb = rec.callback();
    // Each command sits at index 2 after two frames; the step starts on it.
    struct Case { std::string command; std::string want; };
    const Case cases[] = {
        {op(2, R"("value":2)"), "5"},                                   // loops 0: back
        {op(3, R"("value":2)"), "5"},                                   // never taken
        {op(4, R"("sound_param":1,"volume_shift":1)"), "5"},            // the same as forward
        {op(5), "5"},
        {op(6, R"("x":1,"y":1,"z":1)"), "5"},
        {op(7, R"("axis":0,"value":1)"), "5"},
        {op(10, R"("target_group":1,"target_frame":0)"), "5"},
        {op(11, R"("value":1)"), "5"},
        {op(12, R"("value":0)"), "5"},
        {op(13, R"("value":1)"), "5"},
        {op(14, R"("value":2)"), "5"},
        {op(15, R"("trigger_mask":1,"target_group":2)"), "5"},
        {op(15, R"("trigger_mask":1)"), "5"},                           // unsupported 15 is passed over
        {op(42), "error:G command 2: opcode 42 playback unsupported"},
        {op(1), "-"},
    };
    for (const auto& c : cases) {
        AnimationSequence s = decoded(frame(4) + "," + frame(5) + "," + c.command + "," + frame(6));
        s.command = 2;
        EXPECT_EQ(frames_text(s, {0}, &cb, true), c.want) << c.command;
        EXPECT_EQ(s.position, (Vec3i16{})) << c.command;
    }
    // From command 3 with countdown 0: 7, 6, then the end without frame 5.
    AnimationSequence r = decoded(frame(5) + "," + frame(6) + "," + frame(7) + "," + frame(8), 1);
    r.command = 3;
    r.countdown = 0;
    EXPECT_EQ(frames_text(r, {1, 1, 1}, nullptr, true), "7 6 -");
    EXPECT_TRUE(r.ended);
}

TEST(SequenceGroups, ChangeGroupWriteGroupAndReplace) {
    auto table = std::make_shared<GroupTable>();
    (*table)[3] = group(frame(30) + "," + frame(31), 9, 1, 3);
    (*table)[4] = parse(R"({"anim_type":0,"anim_id":1,"commands":[{"opcode":99999}]})");
    AnimationSequence s = decoded(op(10, R"("target_group":65539,"target_frame":1)") + "," + frame(1), 2);
    s.group_content = table;
    s.position = {1, 2, 3};
    EXPECT_EQ(frames_text(s, {0}), "31");
    EXPECT_EQ(s.group_changed, 3);
    EXPECT_EQ(s.group_index, 3);
    EXPECT_TRUE(s.group_type_1);
    EXPECT_EQ(s.speed, 2);  // counters stay
    EXPECT_EQ(s.position, (Vec3i16{1, 2, 3}));

    struct Case { std::string command; std::string error; };
    const Case cases[] = {
        {op(10, R"("target_group":5,"target_frame":0)"), "G command 0: group change to absent group 5"},
        {op(10, R"("target_group":3,"target_frame":2)"), "G command 0: group change to frame 2 outside group 3"},
        {op(10, R"("target_group":4,"target_frame":0)"), "number too large to fit in target type"},
    };
    for (const auto& c : cases) {
        AnimationSequence bad = decoded(c.command);
        bad.group_content = table;
        EXPECT_EQ(frames_text(bad, {0}), "error:" + c.error);
        EXPECT_EQ(bad.failure, c.error);
    }
    AnimationSequence none = decoded(op(10, R"("target_group":3,"target_frame":0)"));
    EXPECT_EQ(frames_text(none, {0}), "error:G command 0: group change to absent group 3");

    AnimationSequence w = decoded(frame(1) + "," + frame(2) + "," + frame(3));
    w.command = 2;
    EXPECT_EQ(write_group(w, 3).error().message(), "G: current group write to absent group 3");
    w.group_content = table;
    ASSERT_TRUE(write_group(w, 3).ok());
    EXPECT_EQ(w.commands.size(), 2u);
    EXPECT_EQ(w.command, 2);
    EXPECT_EQ(frames_text(w, {0}), "error:G command 2: outside group");
    EXPECT_FALSE(write_group(w, 4).ok());
}

TEST(SequenceSkip, FramesJumpsAndEnd) {
    std::uint8_t counter = 0;
    AnimationSequence s = decoded(frame(1) + "," + op(4) + "," + frame(2) + "," + frame(3));
    EXPECT_EQ(*skip_frames(s, 2, counter).value(), 3u);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(s.command, 3);
    AnimationSequence first = decoded(frame(1) + "," + frame(2));
    EXPECT_EQ(*skip_frames(first, 0, counter).value(), 1u);
    AnimationSequence jump = decoded(frame(1) + "," + op(2, R"("value":0)") + "," + frame(2));
    auto r = skip_frames(jump, 2, counter);
    EXPECT_EQ(r.error().message(), "G command 1: frame skipping over a jump or unsupported command");
    EXPECT_FALSE(jump.failure);
    AnimationSequence end = decoded(frame(1) + "," + op(1));
    EXPECT_FALSE(skip_frames(end, 3, counter)->has_value());
    EXPECT_TRUE(end.ended);
    AnimationSequence past = decoded(frame(1));
    EXPECT_EQ(skip_frames(past, 1, counter).error().message(), "G command 1: outside group");
}

TEST(SequenceFields, ReadAndWrite) {
    AnimationSequence s = decoded(frame(1));
    struct Case { AnimationField field; std::size_t axis; std::uint16_t written; std::int32_t read; };
    const Case cases[] = {
        {AnimationField::Frame, 0, 0xFFFF, -1},      {AnimationField::Speed, 0, 0x1FF, 255},
        {AnimationField::SpeedCount, 0, 0x102, 2},   {AnimationField::StopFlag, 0, 0x100, 0},
        {AnimationField::StopFlag, 0, 7, 1},         {AnimationField::HaltFlag, 0, 2, 1},
        {AnimationField::HoldFlag, 0, 255, 255},     {AnimationField::LoopCount, 0, 3, 3},
        {AnimationField::RepCount, 0, 0x304, 4},     {AnimationField::Position, 2, 0x8000, -32768},
        {AnimationField::Rotation, 1, 12, 12},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(set_field(s, c.field, c.axis, c.written));
        EXPECT_EQ(get_field(s, c.field, c.axis), c.read) << field_name(c.field);
    }
    EXPECT_FALSE(set_field(s, AnimationField::Next, 0, 1));
    EXPECT_FALSE(get_field(s, AnimationField::MaxGroup, 0));
}

TEST(SequenceSnapshot, RestoreChecksTheCursor) {
    const json::Value record = group(frame(1) + "," + frame(2) + "," + op(1));
    AnimationSequence s = decoded(frame(1) + "," + frame(2) + "," + op(1), 4);
    std::uint8_t counter = 0;
    (void)step(s, 1, false, nullptr, counter, false);
    s.position = {1, -2, 3};
    s.repeat = 9;
    const SequenceSnapshot saved = capture(s);
    auto back = restore("G", record, saved);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(capture(*back), saved);

    struct Case { std::int16_t command; std::uint8_t delay; bool failed; bool ended; std::string error; };
    const Case cases[] = {
        {3, 0, false, false, "G command 3: saved cursor outside group"},
        {3, 1, false, false, ""},
        {-1, 0, false, false, "G command -1: saved cursor outside group"},
        {-1, 0, true, false, ""},
        {4, 0, true, false, ""},
        {5, 0, true, false, "G command 5: saved cursor outside group"},
        {2, 0, false, true, ""},
        {1, 0, false, true, "G command 1: saved End state mismatch"},
    };
    for (const auto& c : cases) {
        SequenceSnapshot snap;
        snap.command = c.command;
        snap.delay = c.delay;
        snap.ended = c.ended;
        if (c.failed) snap.failure = "G command 0: outside group";
        auto r = restore("G", record, snap);
        if (c.error.empty()) EXPECT_TRUE(r.ok()) << c.command;
        else EXPECT_EQ(r.ok() ? std::string("restored") : r.error().message(), c.error);
    }
    // A failed sequence fails every later step with the same text, and restores one past its end.
    AnimationSequence failed = decoded(frame(1), 1);
    EXPECT_EQ(frames_text(failed, {1, 1, 1}), "1 error:G command 1: outside group");
    auto again = restore("G", group(frame(1)), capture(failed));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(frames_text(*again, {0}), "error:G command 1: outside group");
}
