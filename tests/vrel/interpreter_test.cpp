// labels: vm
#include <gtest/gtest.h>

#include <functional>

#include "machine_fixture.hpp"
#include "vrel/tasks.hpp"

namespace kelva_vrel {
namespace {

using namespace testing;

Step at(std::uint32_t next, Operation operation) { return Step{next, std::move(operation)}; }

// Step 0 holds the operation under test; its `next` (10) and any target (20)
// lead to a yield, so the cursor after the run tells which way it went.
Program frame(Operation operation) {
    return program({{0, at(10, std::move(operation))},
                    {10, at(11, op::Yield{})},
                    {11, at(12, op::End{11})},
                    {20, at(21, op::Yield{})},
                    {21, at(22, op::End{21})}},
                   {1, 2}, {"door"});
}

Task task_at(std::uint64_t token, std::uint32_t operand, std::uint32_t instruction = 0) {
    return Task{token, operand, std::nullopt, TaskSource{0, instruction, false, ScriptThread::Main}};
}

struct OperationCase {
    const char* name;
    Operation operation;
    std::function<void(ProgramInstance&, ScriptedHost&)> setup;
    std::string before;
    std::string after;
    std::vector<std::string> calls;
    std::string result = "ok";
};

TEST(Interpreter, EveryOperationRegistersAndHostCalls) {
    const std::string fresh = "main=0 int=- ret=- rv=0/0 anchor=0 vars=[1,2]";
    auto none = [](ProgramInstance&, ScriptedHost&) {};
    auto slot_tasks = [](std::uint8_t pause) {
        return [pause](ProgramInstance& i, ScriptedHost&) {
            i.state.tasks[2] = task_at(7, 5);
            i.state.task_status[2] = 1;
            i.state.task_pause[2] = pause;
            i.state.tasks[3] = task_at(8, 6);
        };
    };
    const std::string two_tasks_p0 = fresh + " slot2=7:5:s1p0t0 slot3=8:6:s0p0t0";
    const std::string two_tasks_p1 = fresh + " slot2=7:5:s1p1t0 slot3=8:6:s0p0t0";
    const OperationCase cases[] = {
        {"call function", op::CallOp{call(kRotate, CallKind::Function, {integer(5)})},
         [](ProgramInstance&, ScriptedHost& h) { h.natives.push_back(outcome_value(7)); }, fresh,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2]",
         {"call_native me Rotate statement", "begin statement", "run_native me 2 Rotate [5] -/0/0"}},
        {"call task blocks", op::CallOp{call(kRotate, CallKind::Task, {read(local(1))})},
         [](ProgramInstance&, ScriptedHost& h) { h.natives.push_back(outcome_pending(9)); }, fresh,
         "main=10 int=- ret=- rv=0/0 anchor=0 vars=[1,2] slot0=9:1:s1p0t1",
         {"call_native me Rotate task 0+0 Main", "begin task 0+0 Main", "run_native me 0 Rotate [2] 0/0/0", "store 0"}},
        {"object_call run elsewhere", op::ObjectCall{call(kRotate, CallKind::Task, {}, player())},
         [](ProgramInstance&, ScriptedHost& h) { h.answers.emplace_back(CallResult{1, 3}); }, fresh,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {"call_native player Rotate task 0+0 object Main"}},
        {"object_call task never stops", op::ObjectCall{call(kRotate, CallKind::Task, {}, me())},
         [](ProgramInstance&, ScriptedHost& h) { h.natives.push_back(outcome_pending(4)); }, fresh,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2] slot0=4:4:s1p0t1",
         {"call_native me Rotate task 0+0 object Main", "begin task 0+0 object Main", "run_native me 0 Rotate [] 0/0/0",
          "store 0"}},
        {"assign", op::Assign{local(0), formula(integer(2), {{1, read(local(1))}})}, none, fresh,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[4,2]", {}},
        {"increment property", op::Increment{property(me(), 7), -1},
         [](ProgramInstance&, ScriptedHost& h) { h.properties[7] = 41; }, fresh,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2]",
         {"locate me 7", "read_property me 7", "locate me 7", "write_property me 7 40"}},
        {"if holds", op::If{{condition(read(local(0)), 0, integer(1))}, 20}, none, fresh,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {}},
        {"if fails", op::If{{condition(read(local(0)), 0, integer(2))}, 20}, none, fresh,
         "main=21 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {}},
        {"goto", op::Goto{20}, none, fresh, "main=21 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {}},
        {"end", op::End{20}, none, fresh, "main=20 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {"end Main"}},
        {"gosub", op::Gosub{20}, none, fresh, "main=21 int=- ret=10 rv=0/0 anchor=0 vars=[1,2]", {}},
        {"return to the return point",
         op::Return{},
         [](ProgramInstance& i, ScriptedHost&) {
             i.state.return_to = 10;
             i.state.saved_return = 5;
         },
         "main=0 int=- ret=10 rv=0/5 anchor=0 vars=[1,2]", "main=11 int=- ret=10 rv=5/5 anchor=0 vars=[1,2]", {}},
        {"return without a return point", op::Return{}, none, fresh, "main=0 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {}},
        {"endint", op::Endint{}, none, fresh, "main=0 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {}},
        {"anchor", op::Anchor{9}, none, fresh, "main=11 int=- ret=- rv=0/0 anchor=9 vars=[1,2]", {}},
        {"yield", op::Yield{}, none, fresh, "main=10 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {}},
        {"task_stop", op::TaskStop{4}, slot_tasks(0), two_tasks_p0,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2] slot3=8:6:s0p0t0", {"cancel 7"}},
        {"task_pause", op::TaskPause{4}, slot_tasks(0), two_tasks_p0,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2] slot2=7:5:s1p1t0 slot3=8:6:s0p0t0", {}},
        {"task_resume", op::TaskResume{4}, slot_tasks(1), two_tasks_p1,
         "main=11 int=- ret=- rv=0/0 anchor=0 vars=[1,2] slot2=7:5:s1p0t0 slot3=8:6:s0p0t0", {}},
        {"script_rv differs", op::ScriptRv{3, 20, true}, none, fresh, "main=21 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {}},
        {"script_rv equal saves",
         op::ScriptRv{3, 20, true},
         [](ProgramInstance& i, ScriptedHost&) { i.state.script_return = 3; },
         "main=0 int=- ret=- rv=3/0 anchor=0 vars=[1,2]", "main=11 int=- ret=- rv=3/3 anchor=0 vars=[1,2]", {}},
        {"script_rv equal without saving",
         op::ScriptRv{3, 20, false},
         [](ProgramInstance& i, ScriptedHost&) { i.state.script_return = 3; },
         "main=0 int=- ret=- rv=3/0 anchor=0 vars=[1,2]", "main=11 int=- ret=- rv=3/0 anchor=0 vars=[1,2]", {}},
        {"unsupported", op::Unsupported{"opcode 99 unsupported"}, none, fresh,
         "main=0 int=- ret=- rv=0/0 anchor=0 vars=[1,2]", {},
         "actor instruction 0 thread Main: opcode 99 unsupported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramInstance instance = instance_of(frame(c.operation));
        ScriptedHost host;
        c.setup(instance, host);
        EXPECT_EQ(registers(instance), c.before);
        auto ran = execute_thread(instance, ScriptThread::Main, host, {}, 100);
        EXPECT_EQ(error_text(ran), c.result);
        EXPECT_EQ(registers(instance), c.after);
        EXPECT_EQ(host.log, c.calls);
    }
}

// One assign of `a op b`; the result or the recorded failure.
std::string run_formula(std::int32_t a, std::uint8_t code, std::int32_t b) {
    ProgramInstance instance = raw_instance(frame(op::Assign{local(0), formula(integer(a), {{code, integer(b)}})}));
    ScriptedHost host;
    auto ran = execute_thread(instance, ScriptThread::Main, host, {}, 100);
    if (!ran.ok()) return ran.error().chained();
    return show(instance.state.variables[0]);
}

TEST(Interpreter, Operators) {
    struct Case {
        std::int32_t a;
        std::uint8_t code;
        std::int32_t b;
        std::string expected;
    };
    const std::string fail = "actor instruction 0 thread Main: ";
    const Case cases[] = {
        {2147483647, 1, 1, "-2147483648"},
        {-2147483647 - 1, 2, 1, "2147483647"},
        {65536, 3, 65537, "65536"},
        {7, 4, -1, "0"},
        {7, 4, -2, "0"},
        {-8, 4, 2, "2147483644"},
        {7, 4, 0, fail + "VREL division by zero"},
        {1, 5, 33, "2"},
        {1, 5, 31, "-2147483648"},
        {-8, 6, 1, "-4"},
        {-8, 6, 33, "-4"},
        {12, 7, 10, "8"},
        {12, 8, 3, "15"},
        {12, 9, 10, "6"},
        {1, 10, 1, fail + "invalid formula operator 10"},
        {1, 0, 1, fail + "invalid formula operator 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_formula(c.a, c.code, c.b), c.expected) << c.a << " op" << int(c.code) << " " << c.b;
}

TEST(Interpreter, FormulaEvaluationOrderAndActors) {
    // An actor accumulator is refused before the next operand is evaluated (the value call never runs).
    ProgramInstance instance = raw_instance(frame(op::Assign{local(0), formula(read(local(1)), {{1, call_value(call(kRnd))}})}));
    instance.state.variables[1] = ActorReference{1, 2};
    ScriptedHost host;
    EXPECT_EQ(error_text(execute_thread(instance, ScriptThread::Main, host, {}, 100)),
              "actor instruction 0 thread Main: actor reference cannot be used as an integer");
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(show(instance.state.variables[0]), "1");

    // A lone actor is stored as it is.
    ProgramInstance lone = instance_of(frame(op::Assign{local(0), formula(read(local(1)))}));
    lone.state.variables[1] = ActorReference{3, 4};
    EXPECT_TRUE(execute_thread(lone, ScriptThread::Main, host, {}, 100).ok());
    EXPECT_EQ(show(lone.state.variables[0]), "@3:4");

    // Text first, text later.
    ProgramInstance text = instance_of(frame(op::Assign{local(0), formula(string_value(0))}));
    EXPECT_EQ(error_text(execute_thread(text, ScriptThread::Main, host, {}, 100)),
              "actor instruction 0 thread Main: scalar operand required");
    ProgramInstance later = instance_of(frame(op::Assign{local(0), formula(integer(1), {{1, string_value(0)}})}));
    EXPECT_EQ(error_text(execute_thread(later, ScriptThread::Main, host, {}, 100)),
              "actor instruction 0 thread Main: integer operand required");

    // A failed store leaves the destination unchanged.
    ProgramInstance store = instance_of(frame(op::Assign{property(me(), 3), formula(integer(9))}));
    ScriptedHost no_property;
    EXPECT_EQ(error_text(execute_thread(store, ScriptThread::Main, no_property, {}, 100)),
              "actor instruction 0 thread Main: no such property");
}

std::string run_conditions(std::vector<Condition> conditions, const std::function<void(ProgramInstance&)>& setup = {}) {
    ProgramInstance instance = raw_instance(frame(op::If{std::move(conditions), 20}));
    if (setup) setup(instance);
    ScriptedHost host;
    auto ran = execute_thread(instance, ScriptThread::Main, host, {}, 100);
    if (!ran.ok()) return ran.error().chained();
    return instance.state.threads[0]->cursor == 11 ? "true" : "false";
}

TEST(Interpreter, Comparisons) {
    struct Case {
        std::int32_t l;
        std::uint8_t code;
        std::int32_t r;
        std::string expected;
    };
    const Case cases[] = {
        {-1, 0, -1, "true"}, {-1, 0, 1, "false"},  {-1, 1, 1, "true"},   {3, 1, 3, "false"},
        {-1, 2, 1, "true"},  {1, 2, -1, "false"},  {1, 2, 1, "false"},   {1, 3, -1, "true"},
        {-1, 3, 1, "false"}, {1, 4, 1, "true"},    {2, 4, 1, "false"},   {1, 5, 1, "true"},
        {-2147483647 - 1, 5, 2147483647, "false"}, {1, 6, 1, "actor instruction 0 thread Main: invalid comparison 6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_conditions({condition(integer(c.l), c.code, integer(c.r))}), c.expected)
            << c.l << " cmp" << int(c.code) << " " << c.r;

    auto actor = [](ProgramInstance& i) { i.state.variables[1] = ActorReference{0, 0}; };
    EXPECT_EQ(run_conditions({condition(read(local(1)), 1, integer(0))}, actor), "true");
    EXPECT_EQ(run_conditions({condition(read(local(1)), 0, integer(0))}, actor), "false");
    EXPECT_EQ(run_conditions({condition(read(local(1)), 0, read(local(1)))}, actor), "true");
    EXPECT_EQ(run_conditions({condition(read(local(1)), 2, integer(0))}, actor),
              "actor instruction 0 thread Main: actor reference cannot be used as an integer");
    EXPECT_EQ(run_conditions({condition(integer(0), 5, read(local(1)))}, actor),
              "actor instruction 0 thread Main: actor reference cannot be used as an integer");
    EXPECT_EQ(run_conditions({condition(string_value(0), 0, integer(0))}),
              "actor instruction 0 thread Main: scalar operand required");
}

TEST(Interpreter, Conjunctions) {
    const Value t = integer(1), f = integer(2);
    auto c = [&](bool holds, std::uint8_t conjunction) {
        return condition(integer(1), 0, holds ? t : f, conjunction);
    };
    struct Case {
        const char* name;
        std::vector<Condition> list;
        std::string expected;
    };
    const Case cases[] = {
        {"none ends the list", {c(true, 0)}, "true"},
        {"and", {c(true, 1), c(false, 0)}, "false"},
        {"or", {c(false, 2), c(true, 0)}, "true"},
        {"(T or F) and F", {c(true, 2), c(false, 1), c(false, 0)}, "false"},
        {"(F and T) or T", {c(false, 1), c(true, 2), c(true, 0)}, "true"},
        {"(T or F) = T", {c(true, 2), c(false, 0)}, "true"},
        {"none between", {c(true, 0), c(true, 0)}, "actor instruction 0 thread Main: invalid conjunction 0"},
        {"unknown between", {c(true, 3), c(true, 0)}, "actor instruction 0 thread Main: invalid conjunction 3"},
        {"unterminated", {c(true, 1)}, "actor instruction 0 thread Main: condition list is not terminated"},
        {"empty", {}, "actor instruction 0 thread Main: condition list absent"},
    };
    for (const auto& k : cases) EXPECT_EQ(run_conditions(k.list), k.expected) << k.name;
}

TEST(Interpreter, EveryConditionRunsBeforeABadConjunctionIsReported) {
    // No short cut: the second condition's value call runs although the result is settled,
    // and the bad conjunction is reported only after it ran.
    ProgramInstance instance = raw_instance(frame(op::If{
        {condition(integer(1), 0, integer(2), 5), condition(call_value(call(kRnd)), 0, integer(0), 0)}, 20}));
    ScriptedHost host;
    host.natives.push_back(outcome_value(0));
    EXPECT_EQ(error_text(execute_thread(instance, ScriptThread::Main, host, {}, 100)),
              "actor instruction 0 thread Main: invalid conjunction 5");
    EXPECT_EQ(host.log, (std::vector<std::string>{"take_actor", "call_native me Rnd value", "begin value",
                                                  "run_native me 2 Rnd [] -/0/0", "take_actor"}));
}

TEST(Interpreter, ThreadsEntryAndBudget) {
    // Entry 5: Main starts at 5, and step 0 begins the interrupt thread.
    Program p = program({{0, at(1, op::Anchor{1})}, {1, at(2, op::Endint{})}, {5, at(6, op::Anchor{5})}, {6, at(7, op::Yield{})},
                         {7, at(8, op::End{7})}},
                        {}, {}, 5);
    ProgramInstance instance = instance_of(p);
    ScriptedHost host;
    EXPECT_EQ(registers(instance), "main=5 int=0 ret=- rv=0/0 anchor=0 vars=[]");
    ASSERT_TRUE(run_thread(instance, ScriptThread::Main, host, {}, 10).ok());
    EXPECT_EQ(registers(instance), "main=7 int=0 ret=- rv=0/0 anchor=5 vars=[]");
    ASSERT_TRUE(run_interrupt(instance, host, {}, 10).ok());
    EXPECT_EQ(registers(instance), "main=7 int=0 ret=- rv=0/0 anchor=1 vars=[]");

    // Entry 0: no interrupt thread; running it is nothing, executing it directly is an unrecorded failure.
    ProgramInstance plain = instance_of(frame(op::Anchor{3}));
    EXPECT_TRUE(run_interrupt(plain, host, {}, 10).ok());
    EXPECT_EQ(registers(plain), "main=0 int=- ret=- rv=0/0 anchor=0 vars=[1,2]");
    EXPECT_EQ(error_text(execute_thread(plain, ScriptThread::Interrupt, host, {}, 10)),
              "actor thread Interrupt: continuation absent");
    EXPECT_FALSE(plain.state.failure);
    EXPECT_TRUE(host.log.empty());
}

TEST(Interpreter, BudgetFailureNamesTheCursorAfterTheLastStep) {
    Program loop = program({{0, at(1, op::Goto{1})}, {1, at(2, op::Goto{2})}, {2, at(3, op::Goto{0})}});
    for (std::uint32_t budget : {3u, 4u, 0u}) {
        ProgramInstance instance = instance_of(loop);
        ScriptedHost host;
        auto ran = execute_thread(instance, ScriptThread::Main, host, {}, budget);
        std::uint32_t cursor = budget % 3;
        std::string expected = fmt::format(
            "actor instruction {} thread Main: non-yielding script exceeded execution budget {}", cursor, budget);
        EXPECT_EQ(error_text(ran), expected);
        EXPECT_EQ(instance.state.failure, expected);
        // A recorded failure is final: every entry point refuses at once, running nothing.
        EXPECT_EQ(error_text(run_thread(instance, ScriptThread::Main, host, {}, 100)), expected);
        EXPECT_EQ(error_text(run_script_step(instance, host, {}, 256, 100, false)), expected);
        EXPECT_EQ(error_text(advance_tasks(instance, host, {}, false, 256)), expected);
        EXPECT_TRUE(host.log.empty());
    }
}

TEST(Interpreter, ReturnsAndSubroutines) {
    // Interrupt return without a return point: both cursors go to 0.
    Program p = program({{0, at(1, op::Return{})},
                         {1, at(2, op::Yield{})},
                         {2, at(3, op::End{2})},
                         {5, at(6, op::Yield{})},
                         {6, at(7, op::End{6})}},
                        {}, {}, 5);
    ProgramInstance instance = instance_of(p);
    ScriptedHost host;
    ASSERT_TRUE(run_thread(instance, ScriptThread::Main, host, {}, 10).ok());
    EXPECT_EQ(registers(instance), "main=6 int=0 ret=- rv=0/0 anchor=0 vars=[]");
    ASSERT_TRUE(run_interrupt(instance, host, {}, 10).ok());
    EXPECT_EQ(registers(instance), "main=0 int=0 ret=- rv=0/0 anchor=0 vars=[]");

    // One gosub, two returns: the return point stays, so the second return goes back there too.
    Program sub = program({{0, at(1, op::Gosub{10})},
                           {1, at(2, op::Increment{local(0), 1})},
                           {2, at(3, op::Yield{})},
                           {3, at(4, op::Goto{10})},
                           {10, at(11, op::Return{})}},
                          {0});
    ProgramInstance again = instance_of(sub);
    ASSERT_TRUE(run_thread(again, ScriptThread::Main, host, {}, 10).ok());
    EXPECT_EQ(registers(again), "main=3 int=- ret=1 rv=0/0 anchor=0 vars=[1]");
    ASSERT_TRUE(run_thread(again, ScriptThread::Main, host, {}, 10).ok());
    EXPECT_EQ(registers(again), "main=3 int=- ret=1 rv=0/0 anchor=0 vars=[2]");
}

TEST(Interpreter, BlockingTasksHoldTheirThreads) {
    ProgramInstance instance = instance_of(frame(op::Anchor{4}));
    instance.state.tasks[1] = task_at(3, 1);
    instance.state.task_status[1] = 1;
    ScriptedHost host;
    ASSERT_TRUE(run_thread(instance, ScriptThread::Main, host, {}, 10).ok());
    EXPECT_EQ(instance.state.anchor, 0);  // held
    EXPECT_EQ(blocking_task_token(instance, ScriptThread::Main), 3u);
    instance.state.task_pause[1] = 1;
    EXPECT_EQ(blocking_task_token(instance, ScriptThread::Main), std::nullopt);
    ASSERT_TRUE(run_thread(instance, ScriptThread::Main, host, {}, 10).ok());
    EXPECT_EQ(instance.state.anchor, 4);

    // The interrupt thread is held only by a blocking task at or before its own position.
    Program p = program(
        {{0, at(1, op::Anchor{1})}, {1, at(2, op::Endint{})}, {5, at(6, op::Yield{})}, {6, at(7, op::End{6})}}, {}, {}, 5);
    ProgramInstance two = instance_of(p, 100);
    two.state.tasks[0] = Task{9, 100, std::nullopt, TaskSource{100, 0, false, ScriptThread::Interrupt}};
    two.state.task_status[0] = 1;
    ASSERT_TRUE(run_interrupt(two, host, {}, 10).ok());
    EXPECT_EQ(two.state.anchor, 0);
    two.state.tasks[0]->operand = 99;
    ASSERT_TRUE(run_interrupt(two, host, {}, 10).ok());
    EXPECT_EQ(two.state.anchor, 0);
    two.state.tasks[0]->operand = 101;
    ASSERT_TRUE(run_interrupt(two, host, {}, 10).ok());
    EXPECT_EQ(two.state.anchor, 1);

    ProgramInstance far = instance_of(p, 0xFFFFFFFFu);
    far.state.threads[1]->cursor = 1;
    EXPECT_EQ(error_text(run_interrupt(far, host, {}, 10)), "actor entry cursor identity overflow");
    EXPECT_FALSE(far.state.failure);
}

TEST(Interpreter, TaskLabelsAndPartialEffects) {
    // Three slots share one identity; cancelling the third fails, the first two stay stopped.
    ProgramInstance instance = raw_instance(frame(op::TaskStop{4}));
    for (std::uint8_t slot : {0, 2, 4}) {
        instance.state.tasks[slot] = task_at(10 + slot, 5);
        instance.state.task_status[slot] = 1;
    }
    ScriptedHost host;
    host.cancel_failures[14] = "cannot cancel";
    EXPECT_EQ(error_text(execute_thread(instance, ScriptThread::Main, host, {}, 10)),
              "actor instruction 0 thread Main: cannot cancel");
    EXPECT_EQ(occupied_task_slots(instance), 1u);
    EXPECT_TRUE(instance.state.tasks[4]);
    EXPECT_EQ(host.log, (std::vector<std::string>{"cancel 10", "cancel 12", "cancel 14"}));

    for (std::uint32_t origin : {0xFFFFFFFFu - 5, 0xFFFFFFFFu - 4}) {
        ProgramInstance high = instance_of(frame(op::TaskPause{4}), origin);
        auto ran = execute_thread(high, ScriptThread::Main, host, {}, 10);
        if (origin == 0xFFFFFFFFu - 5) EXPECT_TRUE(ran.ok());
        else EXPECT_EQ(error_text(ran), fmt::format("actor instruction 0 thread Main: task label overflow"));
    }
}

TEST(Interpreter, UpdatesWrapAndFailedWritesChangeNothing) {
    ProgramInstance instance = instance_of(frame(op::Assign{local(1), formula(update(local(0), 1))}));
    instance.state.variables[0] = 2147483647;
    ScriptedHost host;
    ASSERT_TRUE(execute_thread(instance, ScriptThread::Main, host, {}, 10).ok());
    EXPECT_EQ(registers(instance), "main=11 int=- ret=- rv=0/0 anchor=0 vars=[-2147483648,-2147483648]");

    // A flag update whose flag is missing leaves everything as it was.
    ProgramInstance flagged = instance_of(frame(op::Assign{local(1), formula(update(flag(3), 1))}));
    EXPECT_EQ(error_text(execute_thread(flagged, ScriptThread::Main, host, {}, 10)),
              "actor instruction 0 thread Main: global flag absent");
    EXPECT_EQ(show(flagged.state.variables[1]), "2");
}

}  // namespace
}  // namespace kelva_vrel

namespace kelva_vrel {
namespace {

using namespace testing;

TEST(Instances, CreationChecksTheProgramAndItsLocals) {
    Program bad = program({{0, Step{0, op::Yield{}}}}, {1});
    auto refused = create_instance(share_program(bad), 0, {1}, "gate");
    EXPECT_EQ(error_text(refused), "gate: instruction 0: invalid continuation 0");
    EXPECT_TRUE(refused.error().causes().empty());  // one message, the causes folded in

    Program good = program({{0, Step{1, op::Yield{}}}, {1, Step{2, op::End{1}}}}, {1, 2});
    EXPECT_EQ(error_text(create_instance(share_program(good), 0, {1}, "gate")), "gate: local variable count mismatch");
    auto made = create_instance(share_program(good), 7, {5, -6}, "gate");
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(registers(*made), "main=0 int=- ret=- rv=0/0 anchor=0 vars=[5,-6]");
    EXPECT_EQ(made->origin, 7u);
}

// Entry 2: the interrupt section is steps 0 and 1, the main section 2 and 3.
Program two_sections() {
    return program({{0, Step{1, op::Anchor{1}}},
                    {1, Step{2, op::Endint{}}},
                    {2, Step{3, op::CallOp{call(kRotate, CallKind::Task)}}},
                    {3, Step{4, op::Yield{}}},
                    {4, Step{5, op::Goto{2}}}},
                   {}, {}, 2);
}

TEST(Instances, ScriptStepRunsTheStagesInOrder) {
    ProgramInstance instance = instance_of(two_sections(), 40);
    ScriptedHost host;
    host.natives.push_back(outcome_pending(6));
    ASSERT_TRUE(run_script_step(instance, host, {}, 256, 100, false).ok());
    // Bind, interrupt (no host calls), tasks (none yet, every slot stored), then main binds a task.
    std::vector<std::string> expected = {"bind 40", "store 0", "store 1", "store 2", "store 3", "store 4", "store 5",
                                         "call_native me Rotate task 40+2 Main", "begin task 40+2 Main",
                                         "run_native me 0 Rotate [] 0/0/0", "store 0"};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(instance.state.anchor, 1);

    // Next frame: the task steps (scaled) and holds the main thread, which does not run.
    host.log.clear();
    instance.state.anchor = 0;
    ASSERT_TRUE(run_script_step(instance, host, {}, 256, 100, false).ok());
    EXPECT_EQ(host.log[0], "bind 40");
    EXPECT_EQ(host.log[1], "load 0 true 1");
    EXPECT_EQ(host.log[2], "step_task 6 [] 1/1/1");
    EXPECT_EQ(instance.state.threads[0]->cursor, 3u);
    // The interrupt runs: its position 40 + 0 comes before the task's identity 43.
    EXPECT_EQ(instance.state.anchor, 1);
}

TEST(Instances, EntryPassSkipsBindingTasksAndTheHold) {
    ProgramInstance instance = instance_of(two_sections(), 40);
    instance.state.tasks[0] = Task{6, 43, std::nullopt, TaskSource{40, 2, false, ScriptThread::Main}};
    instance.state.task_status[0] = 1;
    instance.state.threads[0]->cursor = 3;
    ScriptedHost host;
    ASSERT_TRUE(run_script_step(instance, host, {}, 256, 100, true).ok());
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(instance.state.threads[0]->cursor, 4u);  // main ran its yield despite the blocking task

    // After tasks: unscaled task step, then the held main thread.
    ASSERT_TRUE(run_thread_after_tasks(instance, ScriptThread::Main, host, {}, 100).ok());
    EXPECT_EQ(host.log[1], "step_task 6 [] -/1/1");
    EXPECT_EQ(instance.state.threads[0]->cursor, 4u);
    host.log.clear();
    ASSERT_TRUE(run_interrupt_stage(instance, host, {}, 100).ok());
    EXPECT_EQ(host.log, std::vector<std::string>{"bind 40"});
}

}  // namespace
}  // namespace kelva_vrel
