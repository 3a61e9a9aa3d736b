// labels: vm
#include <gtest/gtest.h>

#include "machine_fixture.hpp"
#include "vrel/evaluate.hpp"

namespace kelva_vrel {
namespace {

using namespace testing;

ProgramInstance ten_locals() {
    return raw_instance(program({{0, Step{1, op::Yield{}}}}, std::vector<std::int32_t>(10, 0), {"door"}));
}

TEST(ScriptValues, OperandTyping) {
    EXPECT_EQ(error_text(value_as_integer(ScriptOperand(ActorReference{1, 2}))), "integer operand required");
    EXPECT_EQ(error_text(value_as_integer(ScriptOperand(std::string("x")))), "integer operand required");
    EXPECT_EQ(*value_as_integer(ScriptOperand(-5)), -5);
    EXPECT_EQ(error_text(value_as_actor(ScriptOperand(std::string("x")))), "scalar operand required");
    EXPECT_EQ(error_text(value_as_actor(ScriptOperand(7))), "actor reference required; integer is not an actor identity");
    EXPECT_EQ(*value_as_actor(ScriptOperand(ActorReference{1, 2})), (ActorReference{1, 2}));
}

TEST(ScriptValues, ObjectSelectors) {
    ProgramInstance instance = ten_locals();
    instance.state.variables[0] = 7;
    instance.state.variables[1] = ActorReference{4, 5};
    instance.state.variables[2].reset();
    EXPECT_EQ(error_text(resolve_object(instance, local_object(0))),
              "actor reference required; integer is not an actor identity");
    EXPECT_EQ(error_text(resolve_object(instance, local_object(200))), "object local absent");
    EXPECT_EQ(error_text(resolve_object(instance, local_object(2))), "object local absent");
    EXPECT_EQ(show(*resolve_object(instance, local_object(1))), "@4:5");
    EXPECT_EQ(show(*resolve_object(instance, named(0))), "named:door");
    EXPECT_EQ(error_text(resolve_object(instance, named(1))), "object string absent");
    EXPECT_EQ(show(*resolve_object(instance, camera())), "camera");
}

TEST(ScriptValues, PlacesReadAndWrite) {
    ProgramInstance instance = ten_locals();
    ScriptedHost host;
    std::vector<std::int32_t> flags;
    EXPECT_EQ(error_text(read_place(instance, flag(3), flags, host)), "global flag absent");

    const ScriptValue actor = ActorReference{8, 9};
    ASSERT_TRUE(write_place(instance, local(4), actor, flags, host).ok());
    EXPECT_EQ(show(*evaluate_value(instance, read(local(4)), flags, host, {})), "@8:9");
    EXPECT_EQ(error_text(write_place(instance, local(10), ScriptValue(1), flags, host)), "local variable absent");

    flags = {0, 0, 0, 11};
    EXPECT_EQ(error_text(write_place(instance, flag(3), actor, flags, host)), kActorAsInteger);
    EXPECT_EQ(flags[3], 11);
    ASSERT_TRUE(write_place(instance, flag(3), ScriptValue(-4), flags, host).ok());
    EXPECT_EQ(flags[3], -4);

    host.properties[5] = 1;
    EXPECT_EQ(error_text(write_place(instance, property(me(), 5), actor, flags, host)), kActorAsInteger);
    EXPECT_EQ(host.log, (std::vector<std::string>{"locate me 5"}));  // located first, then refused
    EXPECT_EQ(show(std::optional<ScriptValue>(host.properties[5])), "1");
}

TEST(ScriptValues, TaskArrayEntriesKeepTheirWidths) {
    ProgramInstance instance = ten_locals();
    ScriptedHost host;
    host.locations[1] = {PropertyLocation::Kind::TaskPause, 2};
    host.locations[2] = {PropertyLocation::Kind::TaskTimer, 5};
    host.locations[3] = {PropertyLocation::Kind::TaskStatus, 0};
    host.locations[4] = {PropertyLocation::Kind::TaskTimer, 6};
    struct Case {
        std::uint16_t reference;
        std::int32_t written;
        std::string read_back;
    };
    const Case cases[] = {{1, 300, "44"}, {2, 70000, "4464"}, {2, 0xFFFF, "-1"}, {3, 200, "200"}, {3, -1, "255"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(write_place(instance, property(me(), c.reference), ScriptValue(c.written), {}, host).ok());
        EXPECT_EQ(show(std::optional<ScriptValue>(*read_place(instance, property(me(), c.reference), {}, host))),
                  c.read_back)
            << c.written;
    }
    EXPECT_EQ(instance.state.task_pause[2], 44);
    EXPECT_EQ(error_text(read_place(instance, property(me(), 4), {}, host)), "task slot 6 out of range");
}

TEST(ScriptValues, ValueCalls) {
    ProgramInstance instance = ten_locals();
    std::vector<std::string> strings = {"door"};
    {
        // The kind is refused before the target (an absent local here) is looked at.
        ScriptedHost host;
        auto task = call_value(call(kRotate, CallKind::Task, {}, local_object(200)));
        EXPECT_EQ(error_text(evaluate_value(instance, task, {}, host, strings)), "value call is not a function");
        EXPECT_TRUE(host.log.empty());
    }
    {
        ScriptedHost host;
        host.natives.push_back(outcome_none());
        EXPECT_EQ(error_text(evaluate_value(instance, call_value(call(kWait)), {}, host, strings)),
                  "native Wait has no supported numeric result");
    }
    {
        // Answered by the host without running here; the value is taken as signed.
        ScriptedHost host;
        host.answers.emplace_back(CallResult{1, 0xFFFFFFFFu});
        auto v = evaluate_value(instance, object_call_value(call(kRnd, CallKind::Function, {}, player())), {}, host, strings);
        EXPECT_EQ(show(*v), "-1");
        EXPECT_EQ(host.log, (std::vector<std::string>{"take_actor", "call_native player Rnd object value", "take_actor"}));
    }
    {
        // A result left from earlier is discarded first; one the call produces wins over its value.
        ScriptedHost host;
        host.natives.push_back(outcome_value(3));
        host.actor_result = ActorReference{0, 7};
        EXPECT_EQ(show(*evaluate_value(instance, call_value(call(kRnd)), {}, host, strings)), "3");
        host.natives.push_back(outcome_value(3));
        host.native_actor = ActorReference{0, 8};
        EXPECT_EQ(show(*evaluate_value(instance, call_value(call(kRnd)), {}, host, strings)), "@0:8");
    }
    {
        ScriptedHost host;
        EXPECT_EQ(show(*evaluate_value(instance, string_value(0), {}, host, strings)), "'door'");
    }
}

}  // namespace
}  // namespace kelva_vrel
