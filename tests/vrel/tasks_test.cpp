// labels: vm
#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "machine_fixture.hpp"
#include "vrel/tasks.hpp"

namespace kelva_vrel {
namespace {

using namespace testing;

Step at(std::uint32_t next, Operation operation) { return Step{next, std::move(operation)}; }

Program with_call(Operation operation) {
    return program({{0, at(10, std::move(operation))}, {10, at(11, op::Yield{})}, {11, at(12, op::End{11})}}, {1, 2},
                   {"door"});
}

std::string slots(const ProgramInstance& instance) {
    std::string out;
    for (const auto& t : task_summaries(instance))
        out += fmt::format("[{} at {}{} s{} p{} t{}]", t.slot, t.instruction, t.object_call ? " obj" : "", t.status,
                           t.pause, t.timer);
    return out;
}

TEST(TaskSlots, OutcomesByCallKind) {
    struct Case {
        CallKind kind;
        NativeOutcome outcome;
        std::string result;
        std::string cursor;
        std::string after;
    };
    const std::string fail = "actor instruction 0 thread Main: ";
    const std::string keep = "[3 at 40 s0 p0 t0]";  // a task of another step, present before the call
    const Case cases[] = {
        {CallKind::Function, outcome_value(7), "ok", "11", keep},
        {CallKind::Function, outcome_none(), "ok", "11", keep},
        {CallKind::Function, outcome_pending(9), fail + "pending function Rotate unsupported", "0", keep},
        {CallKind::Function, outcome_clear(4), "ok", "11", ""},
        {CallKind::Function, outcome_completed(), fail + "function Rotate cannot complete as a task", "0", keep},
        {CallKind::Task, outcome_value(7), fail + "native task Rotate must retain a token for its later completion pass", "0", keep},
        {CallKind::Task, outcome_none(), fail + "native task Rotate must retain a token for its later completion pass", "0", keep},
        {CallKind::Task, outcome_pending(9), "ok", "10", "[0 at 0 s1 p0 t1]" + keep},
        {CallKind::Task, outcome_clear(4), fail + "native task Rotate cannot clear its own actor's tasks", "0", keep},
        {CallKind::Task, outcome_completed(), "ok", "11", keep},
        {CallKind::Multitask, outcome_value(7), fail + "native task Rotate must retain a token for its later completion pass", "0", keep},
        {CallKind::Multitask, outcome_pending(9), "ok", "11", "[0 at 0 s0 p0 t1]" + keep},
        {CallKind::Multitask, outcome_completed(), "ok", "11", keep},
        {CallKind::Multitask, outcome_clear(4), fail + "native task Rotate cannot clear its own actor's tasks", "0", keep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("kind {} outcome {}", static_cast<int>(c.kind), static_cast<int>(c.outcome.code)));
        ProgramInstance instance = instance_of(with_call(op::CallOp{call(kRotate, c.kind, {integer(3)})}));
        instance.state.tasks[3] = Task{77, 41, std::nullopt, TaskSource{0, 40, false, ScriptThread::Main}};
        ScriptedHost host;
        host.natives.push_back(c.outcome);
        EXPECT_EQ(error_text(execute_thread(instance, ScriptThread::Main, host, {}, 100)), c.result);
        EXPECT_EQ(std::to_string(instance.state.threads[0]->cursor), c.cursor);
        EXPECT_EQ(slots(instance), c.after);
    }
}

TEST(TaskSlots, IdentitiesLabelsAndRepeatedSteps) {
    Program p = program({{0, at(10, op::Anchor{1})},
                         {10, at(20, op::CallOp{call(kRotate, CallKind::Task)})},
                         {20, at(30, op::TaskStop{10})},
                         {30, at(31, op::Yield{})},
                         {31, at(32, op::End{31})}});
    ProgramInstance instance = instance_of(p, 1000);
    ScriptedHost host;
    host.log_slots = false;
    host.natives = {outcome_pending(1), outcome_pending(2)};
    ASSERT_TRUE(execute_thread(instance, ScriptThread::Main, host, {}, 100).ok());
    EXPECT_EQ(instance.state.tasks[0]->operand, 1011u);
    EXPECT_EQ(instance.state.threads[0]->cursor, 20u);  // the blocking task stopped the thread
    // The same step as an object call, arriving routed from elsewhere.
    ASSERT_TRUE(route_native_call(instance, call(kRotate, CallKind::Task), {},
                                  TaskSource{1000, 10, true, ScriptThread::Main}, host, {})
                    .ok());
    EXPECT_EQ(instance.state.tasks[1]->operand, 1014u);

    // Step 10 again while its task runs: value 0, no native run, no stop; then label 10 stops 1011 only.
    host.log.clear();
    instance.state.threads[0]->cursor = 10;
    ASSERT_TRUE(execute_thread(instance, ScriptThread::Main, host, {}, 100).ok());
    EXPECT_EQ(host.log, (std::vector<std::string>{"call_native me Rotate task 1000+10 Main", "cancel 1"}));
    EXPECT_EQ(slots(instance), "[1 at 10 obj s1 p0 t1]");
    EXPECT_EQ(instance.state.threads[0]->cursor, 31u);
}

TEST(TaskSlots, MultitasksDoNotHoldTheMainThread) {
    Program p = program({{0, at(1, op::CallOp{call(kRotate, CallKind::Multitask)})},
                         {1, at(2, op::Increment{local(0), 1})},
                         {2, at(3, op::Yield{})},
                         {3, at(4, op::Goto{0})}},
                        {0});
    ProgramInstance instance = instance_of(p);
    ScriptedHost host;
    host.natives.push_back(outcome_pending(5));
    ASSERT_TRUE(run_thread(instance, ScriptThread::Main, host, {}, 100).ok());
    ASSERT_TRUE(run_thread(instance, ScriptThread::Main, host, {}, 100).ok());
    EXPECT_EQ(show(instance.state.variables[0]), "2");
    EXPECT_EQ(slots(instance), "[0 at 0 s0 p0 t1]");
    EXPECT_EQ(blocking_task_token(instance, ScriptThread::Main), std::nullopt);
    EXPECT_TRUE(has_active_task_slot(instance));
}

TEST(TaskSlots, DuplicateTokensAndDroppedCalls) {
    ProgramInstance instance = instance_of(with_call(op::CallOp{call(kRotate, CallKind::Task)}));
    instance.state.tasks[2] = Task{9, 500, std::nullopt, TaskSource{0, 499, false, ScriptThread::Main}};
    ScriptedHost host;
    host.natives.push_back(outcome_pending(9));
    EXPECT_EQ(error_text(execute_thread(instance, ScriptThread::Main, host, {}, 100)),
              "actor instruction 0 thread Main: duplicate task token 9");

    // All six slots busy: the call is dropped without a native run, yield or failure, and said once.
    std::vector<std::string> warnings;
    auto previous = kelva_engine::set_log_sink([&](const kelva_engine::LogRecord& r) {
        if (r.level == kelva_engine::LogLevel::Warn) warnings.emplace_back(r.message);
    });
    ProgramInstance full = instance_of(with_call(op::CallOp{call(kRotate, CallKind::Task)}), 0, "guard");
    for (std::uint32_t slot = 0; slot < kTaskSlots; ++slot)
        full.state.tasks[slot] = Task{slot + 1, 100 + slot, std::nullopt, TaskSource{0, 99 + slot, false, ScriptThread::Main}};
    ScriptedHost busy;
    for (int run = 0; run < 2; ++run) {
        full.state.threads[0]->cursor = 0;
        EXPECT_TRUE(execute_thread(full, ScriptThread::Main, busy, {}, 100).ok());
        EXPECT_EQ(full.state.threads[0]->cursor, 11u);
    }
    kelva_engine::set_log_sink(previous);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"guard: task call Rotate at instruction 0 dropped: all six task slots are busy"});
    for (const auto& line : busy.log) EXPECT_EQ(line.rfind("run_native", 0), std::string::npos);
}

TEST(TaskSlots, ArgumentsRunLastToFirstAndArriveInOrder) {
    ProgramInstance instance = raw_instance(
        with_call(op::CallOp{call(kRotate, CallKind::Function, {read(flag(0)), read(local(5))})}));
    ScriptedHost host;
    EXPECT_EQ(error_text(execute_thread(instance, ScriptThread::Main, host, {}, 100)),
              "actor instruction 0 thread Main: local variable absent");

    ProgramInstance ordered = instance_of(
        with_call(op::CallOp{call(kRotate, CallKind::Function, {integer(1), string_value(0), read(local(1))})}));
    ScriptedHost in_order;
    ASSERT_TRUE(execute_thread(ordered, ScriptThread::Main, in_order, {}, 100).ok());
    EXPECT_EQ(in_order.log, (std::vector<std::string>{"call_native me Rotate statement", "begin statement", "string 0",
                                                      "run_native me 2 Rotate [1,'door',2] -/0/0"}));
}

ProgramInstance with_running_task(std::int16_t timer, std::uint32_t instruction = 0) {
    ProgramInstance instance = instance_of(with_call(op::CallOp{call(kRotate, CallKind::Task, {read(local(0))})}));
    instance.state.tasks[0] = Task{9, 1, std::nullopt, TaskSource{0, instruction, false, ScriptThread::Main}};
    instance.state.task_status[0] = 1;
    instance.state.task_timer[0] = timer;
    return instance;
}

TEST(TaskSlots, AdvancingScalesElapsedAndCountsSteps) {
    ProgramInstance instance = with_running_task(3);
    instance.state.tasks[4] = Task{8, 50, std::nullopt, TaskSource{0, 49, false, ScriptThread::Main}};
    instance.state.task_pause[4] = 1;
    ScriptedHost host;
    ASSERT_TRUE(run_task_stage(instance, host, {}, 512).ok());
    EXPECT_EQ(host.log, (std::vector<std::string>{"load 0 true 6", "step_task 9 [1] 6/1/1", "store 0", "store 1",
                                                  "store 2", "store 3", "store 4", "store 5"}));
    EXPECT_EQ(instance.state.task_timer[0], 4);
    EXPECT_EQ(instance.state.task_timer[4], 0);  // paused: not stepped

    // Unscaled: no elapsed for the native; the timer wraps at 16 bits.
    ProgramInstance wrapping = with_running_task(-1);
    ScriptedHost quiet;
    quiet.log_slots = false;
    quiet.steps.push_back(true);
    ASSERT_TRUE(advance_tasks(wrapping, quiet, {}, false, 256).ok());
    EXPECT_EQ(quiet.log, (std::vector<std::string>{"step_task 9 [1] -/1/1"}));
    EXPECT_EQ(wrapping.state.task_timer[0], 0);
    EXPECT_FALSE(wrapping.state.tasks[0]);  // finished
    EXPECT_EQ(wrapping.state.task_status[0], 0);
}

TEST(TaskSlots, TaskStageFailuresAreRecorded) {
    struct Case {
        const char* name;
        std::uint32_t instruction;
        std::optional<std::string> step_error;
        std::string expected;
        std::int16_t timer_after;
    };
    const Case cases[] = {
        {"not a call", 10, std::nullopt, "actor task stage: instruction 10 thread Main token 9: task instruction is not a call", 3},
        {"absent", 7, std::nullopt, "actor task stage: instruction 7 thread Main token 9: task instruction absent", 3},
        {"native fails", 0, "stuck", "actor task stage: instruction 0 thread Main token 9: native Rotate: stuck", 4},
    };
    for (const auto& c : cases) {
        ProgramInstance instance = with_running_task(3, c.instruction);
        instance.state.tasks[1] = Task{10, 2, std::nullopt, TaskSource{0, 1, false, ScriptThread::Main}};
        ScriptedHost host;
        if (c.step_error) host.steps.push_back(kelva_base::Error(*c.step_error));
        EXPECT_EQ(error_text(run_task_stage(instance, host, {}, 256)), c.expected) << c.name;
        EXPECT_EQ(instance.state.failure, c.expected) << c.name;
        EXPECT_EQ(instance.state.task_timer[0], c.timer_after) << c.name;
        for (const auto& line : host.log) EXPECT_EQ(line.find("step_task 10"), std::string::npos) << c.name;
    }
}

TEST(TaskSlots, ForeignSourcesAndRoutedCalls) {
    // A task bound through a routed call keeps the caller's source; its call is fetched from the host.
    ProgramInstance instance = instance_of(with_call(op::Yield{}), 100, "door");
    ScriptedHost host;
    host.log_slots = false;
    host.natives.push_back(outcome_pending(31));
    const Call routed = call(kRotate, CallKind::Task, {read(local(1))});
    auto answer = route_native_call(instance, routed, {}, TaskSource{7, 3, false, ScriptThread::Main}, host, {});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, (CallResult{1, 0}));
    EXPECT_EQ(instance.state.tasks[0]->operand, 11u);
    host.foreign[{7, 3}] = routed;
    ASSERT_TRUE(advance_tasks(instance, host, {}, false, 256).ok());
    EXPECT_EQ(host.log.back(), "step_task 31 [2] -/1/1");
    EXPECT_EQ(host.log[host.log.size() - 2], "foreign 7 3");

    // A routed failure is recorded under the function's name.
    host.natives.push_back(outcome_pending(40));
    auto failed = route_native_call(instance, call(kWait), {}, CallMark::StatementFunction, host, {});
    const std::string text = "door native Wait: routed native call: pending function Wait unsupported";
    EXPECT_EQ(error_text(failed), text);
    EXPECT_EQ(instance.state.failure, text);
    EXPECT_EQ(error_text(route_native_call(instance, call(kWait), {}, CallMark::StatementFunction, host, {})), text);

    ProgramInstance hooked = instance_of(with_call(op::Yield{}));
    EXPECT_EQ(error_text(call_native_hook(hooked, call(kWait, CallKind::Function, {}, player()), host, {})),
              "native hook must directly call a function on its actor");
    EXPECT_EQ(error_text(call_native_hook(hooked, call(kWait, CallKind::Task), host, {})),
              "native hook must directly call a function on its actor");
    host.natives.push_back(outcome_value(12));
    EXPECT_EQ(*call_native_hook(hooked, call(kWait), host, {}), (CallResult{1, 12}));
    EXPECT_EQ(host.log[host.log.size() - 2], "begin hook");

    // Context and kind must agree.
    EXPECT_EQ(error_text(dispatch_native(hooked, call(kWait, CallKind::Task), {}, CallMark::Value, host, {})),
              "native call/task source mismatch");
    EXPECT_EQ(error_text(dispatch_native(hooked, call(kWait), {}, TaskSource{}, host, {})),
              "native call/task source mismatch");
    EXPECT_EQ(error_text(dispatch_native(hooked, call(kWait, CallKind::Task), {},
                                         TaskSource{0xFFFFFFFFu, 0, false, ScriptThread::Main}, host, {})),
              "task operand identity overflow");
}

TEST(TaskSlots, QueriesAndClearing) {
    ProgramInstance instance = instance_of(with_call(op::Yield{}));
    ScriptedHost host;
    EXPECT_EQ(occupied_task_slots(instance), 0u);
    EXPECT_TRUE(clear_all_tasks(instance, host).ok());
    EXPECT_TRUE(host.log.empty());

    auto put = [&](std::size_t slot, std::uint64_t token, std::uint8_t status, std::uint8_t pause, ScriptThread t) {
        instance.state.tasks[slot] = Task{token, static_cast<std::uint32_t>(slot + 1), std::nullopt, TaskSource{0, 0, false, t}};
        instance.state.task_status[slot] = status;
        instance.state.task_pause[slot] = pause;
        instance.state.task_timer[slot] = 5;
    };
    put(0, 1, 0, 0, ScriptThread::Main);       // multitask
    put(1, 2, 1, 1, ScriptThread::Main);       // paused
    put(2, 3, 1, 0, ScriptThread::Interrupt);  // the other thread's
    put(3, 4, 1, 0, ScriptThread::Main);
    EXPECT_EQ(blocking_task_token(instance, ScriptThread::Main), 4u);
    EXPECT_EQ(blocking_task_token(instance, ScriptThread::Interrupt), 3u);
    EXPECT_EQ(occupied_task_slots(instance), 4u);

    host.cancel_failures[3] = "busy";
    EXPECT_EQ(error_text(clear_all_tasks(instance, host)), "busy");
    EXPECT_EQ(host.log, (std::vector<std::string>{"cancel 1", "cancel 2", "cancel 3"}));
    EXPECT_EQ(slots(instance), "[2 at 0 s1 p0 t5][3 at 0 s1 p0 t5]");
    host.cancel_failures.clear();
    ASSERT_TRUE(clear_all_tasks(instance, host).ok());
    EXPECT_EQ(occupied_task_slots(instance), 0u);
    EXPECT_EQ(instance.state.task_timer[3], 5);  // timers stay
}

}  // namespace
}  // namespace kelva_vrel
