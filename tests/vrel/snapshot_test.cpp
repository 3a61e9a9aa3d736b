// labels: vm
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "machine_fixture.hpp"
#include "vrel/snapshot.hpp"

namespace kelva_vrel {
namespace {

using namespace testing;

Step at(std::uint32_t next, Operation operation) { return Step{next, std::move(operation)}; }

// The owning program: task, multitask, object task and function calls at 20, 30, 40, 50.
Program owner(std::uint32_t entry = 0) {
    return program({{0, at(20, op::Anchor{1})},
                    {20, at(30, op::CallOp{call(kRotate, CallKind::Task, {read(local(0))})})},
                    {30, at(40, op::CallOp{call(kRotate, CallKind::Multitask)})},
                    {40, at(50, op::ObjectCall{call(kWait, CallKind::Task, {}, named(0))})},
                    {50, at(60, op::CallOp{call(kRnd)})},
                    {60, at(61, op::Yield{})},
                    {61, at(62, op::Goto{entry})}},
                   {0}, {"door"}, entry);
}

// Another program with a task call at step 1 and a multitask call at step 2.
Program other() {
    return program({{0, at(1, op::Yield{})},
                    {1, at(2, op::CallOp{call(kWait, CallKind::Task)})},
                    {2, at(3, op::CallOp{call(kWait, CallKind::Multitask)})},
                    {3, at(4, op::End{3})}});
}

constexpr std::uint32_t kOwner = 10;
constexpr std::uint32_t kOther = 500;

Snapshot base() {
    Snapshot s;
    s.origin = kOwner;
    s.programs.emplace(kOwner, owner());
    s.state.variables = {std::optional<ScriptValue>(0)};
    s.state.threads[0] = Continuation{0};
    return s;
}

Task task(std::uint32_t origin, std::uint32_t instruction, bool object_call, std::uint64_t token) {
    return Task{token, *task_operand_identity(origin, instruction, object_call), std::nullopt,
                TaskSource{origin, instruction, object_call, ScriptThread::Main}};
}

TEST(Snapshots, Validation) {
    using Edit = std::function<void(Snapshot&)>;
    struct Case {
        const char* name;
        Edit edit;
        std::string expected;
    };
    auto slot2 = [](std::uint32_t origin, std::uint32_t instruction, bool object_call) {
        return [=](Snapshot& s) { s.state.tasks[2] = task(origin, instruction, object_call, 5); };
    };
    auto with_other = [](Edit then) {
        return [then](Snapshot& s) {
            s.programs.emplace(kOther, other());
            then(s);
        };
    };
    const Case cases[] = {
        {"valid", [](Snapshot&) {}, "ok"},
        {"version 1", [](Snapshot& s) { s.version = 1; }, "ok"},
        {"version 0", [](Snapshot& s) { s.version = 0; }, "unsupported VM snapshot version 0"},
        {"version 3", [](Snapshot& s) { s.version = 3; }, "unsupported VM snapshot version 3"},
        {"owner absent", [](Snapshot& s) { s.origin = 11; }, "owning program absent"},
        {"broken program", with_other([](Snapshot& s) {
             s.programs[kOther].version = 3;
             s.state.tasks[0] = task(kOther, 1, false, 1);
         }),
         "code source 500: unsupported program version 3; re-export the world"},
        {"variables", [](Snapshot& s) { s.state.variables.emplace_back(); }, "local variable count mismatch"},
        {"no main thread", [](Snapshot& s) { s.state.threads[0].reset(); }, "thread 0 continuation presence mismatch"},
        {"main cursor", [](Snapshot& s) { s.state.threads[0]->cursor = 5; }, "thread 0 cursor 5 is not an instruction"},
        {"interrupt without entry", [](Snapshot& s) { s.state.threads[1] = Continuation{0}; },
         "thread 1 continuation presence mismatch"},
        {"entry without interrupt", [](Snapshot& s) { s.programs[kOwner] = owner(60); },
         "thread 1 continuation presence mismatch"},
        {"interrupt cursor",
         [](Snapshot& s) {
             s.programs[kOwner] = owner(60);
             s.state.threads[1] = Continuation{9};
         },
         "thread 1 cursor 9 is not an instruction"},
        {"return cursor", [](Snapshot& s) { s.state.return_to = 9; }, "return cursor 9 is not an instruction"},
        {"task call", slot2(kOwner, 20, false), "ok"},
        {"call needs 31", [](Snapshot& s) { s.state.tasks[2] = task(kOwner, 20, false, 5); s.state.tasks[2]->operand = 31; }, "ok"},
        {"object call needs 54", [](Snapshot& s) { s.state.tasks[2] = task(kOwner, 40, true, 5); s.state.tasks[2]->operand = 54; }, "ok"},
        {"source program", slot2(999, 1, false), "task slot 2: source program absent"},
        {"source instruction", slot2(kOwner, 21, false), "task slot 2: source instruction absent"},
        {"not a call", slot2(kOwner, 60, false), "task slot 2: source instruction is not a call"},
        {"operand kind", slot2(kOwner, 20, true), "task slot 2: source operand kind mismatch"},
        {"function", slot2(kOwner, 50, false), "task slot 2: source instruction is a function"},
        {"multitask blocking",
         [](Snapshot& s) {
             s.state.tasks[2] = task(kOwner, 30, false, 5);
             s.state.tasks[2]->legacy = LegacySlot{true, false, 0};
         },
         "task slot 2: blocking state mismatch"},
        {"multitask without legacy", slot2(kOwner, 30, false), "ok"},
        {"task not blocking",
         [](Snapshot& s) {
             s.state.tasks[2] = task(kOwner, 20, false, 5);
             s.state.tasks[2]->legacy = LegacySlot{false, false, 0};
         },
         "task slot 2: blocking state mismatch"},
        {"operand", [](Snapshot& s) { s.state.tasks[2] = task(kOwner, 20, false, 5); s.state.tasks[2]->operand = 32; },
         "task slot 2: operand identity mismatch"},
        {"identity overflow",
         [](Snapshot& s) {
             s.programs.emplace(4294967295u, other());
             s.state.tasks[2] = Task{5, 0, std::nullopt, TaskSource{4294967295u, 1, false, ScriptThread::Main}};
         },
         "task slot 2: task operand identity overflow"},
        {"duplicate token",
         [](Snapshot& s) {
             s.state.tasks[1] = task(kOwner, 20, false, 77);
             s.state.tasks[4] = task(kOwner, 30, false, 77);
         },
         "task slot 4: duplicate saved token 77"},
        {"duplicate identity",
         [](Snapshot& s) {
             s.state.tasks[1] = task(kOwner, 20, false, 1);
             s.state.tasks[4] = task(kOwner, 20, false, 2);
         },
         "task slot 4: duplicate operand identity 31"},
        {"unreferenced", with_other([](Snapshot&) {}), "unreferenced source program"},
        {"referenced", with_other([](Snapshot& s) { s.state.tasks[3] = task(kOther, 1, false, 3); }), "ok"},
    };
    for (const auto& c : cases) {
        Snapshot s = base();
        c.edit(s);
        EXPECT_EQ(error_text(validate_snapshot(s)), c.expected) << c.name;
    }
}

TEST(Snapshots, SavedTasksInSlotOrder) {
    Snapshot s = base();
    s.programs.emplace(kOther, other());
    s.state.tasks[4] = task(kOther, 1, false, 8);
    s.state.tasks[1] = task(kOwner, 40, true, 9);
    auto saved = saved_tasks(s);
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ((*saved)[0].slot, 1);
    EXPECT_EQ((*saved)[0].token, 9u);
    EXPECT_EQ((*saved)[0].call, &std::get<op::ObjectCall>(s.programs[kOwner].steps[40].operation).call);
    EXPECT_EQ((*saved)[1].slot, 4);
    EXPECT_EQ((*saved)[1].source, (TaskSource{kOther, 1, false, ScriptThread::Main}));
    s.version = 7;
    EXPECT_EQ(error_text(saved_tasks(s)), "unsupported VM snapshot version 7");
}

struct Live {
    LivePrograms programs{{kOwner, share_program(owner())}, {kOther, share_program(other())}};
};

ProgramInstance live_instance(const Live& live) {
    ProgramInstance instance = instance_of(owner(), kOwner, "actor");
    instance.program = live.programs.at(kOwner);
    return instance;
}

TEST(Snapshots, Capture) {
    Live live;
    ProgramInstance instance = live_instance(live);
    auto alone = capture_vm(instance, live.programs);
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ(alone->programs.size(), 1u);
    EXPECT_EQ(alone->version, 2u);
    EXPECT_EQ(alone->origin, kOwner);

    instance.state.tasks[0] = task(kOwner, 20, false, 1);
    instance.state.tasks[2] = task(kOther, 1, false, 2);
    instance.state.tasks[5] = task(kOther, 2, false, 3);
    auto two = capture_vm(instance, live.programs);
    ASSERT_TRUE(two.ok()) << error_text(two);
    EXPECT_EQ(two->programs.size(), 2u);  // the other program once for both of its tasks
    EXPECT_EQ(two->programs.at(kOther), other());
    EXPECT_EQ(two->state, instance.state);

    instance.state.tasks[5] = task(kOther - 4, 2, false, 3);
    EXPECT_EQ(error_text(capture_vm(instance, live.programs)), "snapshot task source 496 unavailable");
    instance.state.tasks[5].reset();
    instance.state.return_to = 9;
    EXPECT_EQ(error_text(capture_vm(instance, live.programs)), "actor snapshot: return cursor 9 is not an instruction");
}

TEST(Snapshots, RestoreRefusals) {
    Live live;
    Snapshot s = base();
    s.programs.emplace(kOther, other());
    s.state.tasks[0] = task(kOwner, 20, false, 1);
    s.state.tasks[3] = task(kOther, 1, false, 2);
    const TokenBindings bindings{{1, 11}, {2, 12}};
    struct Case {
        const char* name;
        std::uint32_t origin;
        std::function<void(Snapshot&, LivePrograms&, TokenBindings&)> edit;
        std::string expected;
    };
    const Case cases[] = {
        {"origin", kOwner + 1, [](auto&, auto&, auto&) {}, "actor restore: owning code origin mismatch"},
        {"invalid", kOwner, [](Snapshot& s, auto&, auto&) { s.version = 0; },
         "actor restore: unsupported VM snapshot version 0"},
        {"unavailable", kOwner, [](auto&, LivePrograms& l, auto&) { l.erase(kOther); },
         "actor restore: code source 500 unavailable"},
        {"changed string", kOwner,
         [](auto&, LivePrograms& l, auto&) {
             Program changed = owner();
             changed.strings[0] = "gate";
             l[kOwner] = share_program(changed);
         },
         "actor restore: code source 10 content mismatch"},
        {"changed argument", kOwner,
         [](auto&, LivePrograms& l, auto&) {
             Program changed = other();
             std::get<op::CallOp>(changed.steps[1].operation).call.arguments.push_back(integer(1));
             l[kOther] = share_program(changed);
         },
         "actor restore: code source 500 content mismatch"},
        {"count", kOwner, [](auto&, auto&, TokenBindings& b) { b.erase(2); },
         "actor restore: task token binding count mismatch"},
        {"no binding", kOwner, [](auto&, auto&, TokenBindings& b) { b = {{1, 11}, {3, 13}}; },
         "actor restore: task slot 3 token 2 has no binding"},
        {"same new token", kOwner, [](auto&, auto&, TokenBindings& b) { b = {{1, 11}, {2, 11}}; },
         "actor restore: task slot 3 duplicates restored token 11"},
        {"fine", kOwner, [](auto&, auto&, auto&) {}, "ok"},
    };
    for (const auto& c : cases) {
        Snapshot copy = s;
        LivePrograms programs = live.programs;
        TokenBindings b = bindings;
        c.edit(copy, programs, b);
        auto restored = restore_vm(c.origin, copy, programs, b, "actor");
        EXPECT_EQ(error_text(restored), c.expected) << c.name;
        if (restored.ok()) {
            EXPECT_EQ(restored->state.tasks[0]->token, 11u);
            EXPECT_EQ(restored->state.tasks[3]->token, 12u);
            EXPECT_EQ(restored->program, programs.at(kOwner));  // the live program, not the copy
        }
    }
}

TEST(Snapshots, LegacySlotsMoveIntoTheArrays) {
    Live live;
    Snapshot s = base();
    s.version = 1;
    s.state.tasks[2] = task(kOwner, 20, false, 4);
    s.state.tasks[2]->legacy = LegacySlot{true, false, 12};
    s.state.task_timer[2] = 3;
    s.state.task_timer[4] = 7;  // an empty slot keeps its values
    auto restored = restore_vm(kOwner, s, live.programs, {{4, 4}}, "actor");
    ASSERT_TRUE(restored.ok());
    EXPECT_EQ(restored->state.task_timer[2], 12);
    EXPECT_EQ(restored->state.task_status[2], 1);
    EXPECT_EQ(restored->state.task_pause[2], 0);
    EXPECT_FALSE(restored->state.tasks[2]->legacy);
    EXPECT_EQ(restored->state.task_timer[4], 7);
}

// Random machines over the owner program, with tasks from both programs.
State random_state(std::mt19937& rng) {
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    const std::uint32_t steps[] = {0, 20, 30, 40, 50, 60, 61};
    State s;
    switch (pick(3)) {
        case 0: s.variables = {std::optional<ScriptValue>()}; break;
        case 1: s.variables = {std::optional<ScriptValue>(static_cast<std::int32_t>(rng()))}; break;
        default: s.variables = {std::optional<ScriptValue>(ActorReference{rng(), rng()})}; break;
    }
    if (pick(2)) s.return_to = steps[pick(7)];
    s.script_return = static_cast<std::uint8_t>(rng());
    s.saved_return = static_cast<std::uint8_t>(rng());
    s.anchor = static_cast<std::uint8_t>(rng());
    s.threads[0] = Continuation{steps[pick(7)]};
    if (pick(4) == 0) s.failure = "actor instruction 20 thread Main: broken " + std::to_string(rng());
    struct Source {
        std::uint32_t origin, instruction;
        bool object_call;
    };
    std::vector<Source> sources = {{kOwner, 20, false}, {kOwner, 30, false}, {kOwner, 40, true}, {kOther, 1, false}, {kOther, 2, false}};
    std::shuffle(sources.begin(), sources.end(), rng);
    std::uint64_t token = rng() % 1000;
    for (std::size_t slot = 0; slot < kTaskSlots && !sources.empty(); ++slot) {
        s.task_timer[slot] = static_cast<std::int16_t>(rng());
        if (pick(2)) continue;
        Source src = sources.back();
        sources.pop_back();
        s.tasks[slot] = task(src.origin, src.instruction, src.object_call, token += 1 + pick(5));
        s.tasks[slot]->source.thread = pick(2) ? ScriptThread::Main : ScriptThread::Interrupt;
        s.task_status[slot] = static_cast<std::uint8_t>(rng());
        s.task_pause[slot] = static_cast<std::uint8_t>(rng());
    }
    return s;
}

TEST(Snapshots, CaptureThenRestoreGivesTheSameMachine) {
    Live live;
    std::mt19937 rng(20261217);
    for (int round = 0; round < 500; ++round) {
        ProgramInstance instance = live_instance(live);
        instance.name = "actor" + std::to_string(round);
        instance.state = random_state(rng);
        auto snapshot = capture_vm(instance, live.programs);
        ASSERT_TRUE(snapshot.ok()) << error_text(snapshot);
        TokenBindings identity;
        for (const auto& t : instance.state.tasks)
            if (t) identity[t->token] = t->token;
        auto restored = restore_vm(kOwner, *snapshot, live.programs, identity, instance.name);
        ASSERT_TRUE(restored.ok()) << error_text(restored);
        EXPECT_EQ(restored->name, instance.name);
        EXPECT_EQ(restored->state, instance.state);
        EXPECT_EQ(restored->origin, instance.origin);
        EXPECT_EQ(restored->program, instance.program);
    }
}

}  // namespace
}  // namespace kelva_vrel
