// Script machine speed: a validated integer loop over locals (target: at least
// 50 M steps/s on one core; the hand-written loop beside it is the baseline of
// the same run), and a frame of 256 actors each running about 20 steps with one
// native call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vrel/host.hpp"
#include "vrel/interpreter.hpp"

using namespace kelva_vrel;

namespace {

Value literal(std::int32_t v) {
    Value out;
    out.value = v;
    return out;
}
Place local_place(std::uint16_t index) { return Place{Place::Kind::Local, index, {}, 0}; }
Value local_read(std::uint16_t index) {
    Value out;
    out.kind = Value::Kind::Read;
    out.place = local_place(index);
    return out;
}

constexpr std::int32_t kRounds = 250000;  // loop rounds per yield; four steps each

// 0: l1 = l0 * 3 + l2;  1: l0 += 1;  2: if l0 < l3 go on, else to 4;  3: goto 0;
// 4: l0 = 0;  5: yield;  6: goto 0
Program counting_loop() {
    Program p;
    p.version = kProgramVersion;
    p.variables = {0, 0, 7, kRounds};
    p.steps[0] = Step{1, op::Assign{local_place(1), Formula{local_read(0), {{3, literal(3)}, {1, local_read(2)}}}}};
    p.steps[1] = Step{2, op::Increment{local_place(0), 1}};
    p.steps[2] = Step{3, op::If{{Condition{local_read(0), 2, local_read(3), 0}}, 4}};
    p.steps[3] = Step{4, op::Goto{0}};
    p.steps[4] = Step{5, op::Assign{local_place(0), Formula{literal(0), {}}}};
    p.steps[5] = Step{6, op::Yield{}};
    p.steps[6] = Step{7, op::Goto{0}};
    return p;
}

// Answers every native call with a value and nothing else.
class StubHost : public ScriptHost {
public:
    kelva_base::Result<NativeOutcome> run_native(const ObjectRef&, CallKind, FunctionId, Operands operands,
                                                 const TaskContext&, GlobalFlags) override {
        return NativeOutcome{NativeOutcome::Code::Value, static_cast<std::uint32_t>(operands.size()), 0};
    }
    kelva_base::Result<bool> step_task(std::uint64_t, Operands, const TaskContext&, GlobalFlags) override { return true; }
    void bind_program(std::uint32_t, const SharedProgram&) override {}
    std::optional<ActorReference> take_actor_result() override { return std::nullopt; }
    kelva_base::Result<ScriptOperand> string_operand(std::uint32_t i, const std::vector<std::string>& s) override {
        return ScriptOperand(s.at(i));
    }
    void begin_call(const CallContext&) override {}
    void load_task_slot(std::uint8_t, bool, std::uint32_t) override {}
    void store_task_slot(std::uint8_t, std::uint8_t&) override {}
    kelva_base::Result<CallResult> call_native(const ObjectRef&, const Call&, const std::vector<std::string>&,
                                               const CallContext&, GlobalFlags) override {
        return CallResult{2, 0};
    }
    kelva_base::Result<Call> foreign_call(std::uint32_t, std::uint32_t) override { return kelva_base::Error("none"); }
    kelva_base::Status cancel_task(std::uint64_t) override { return {}; }
    kelva_base::Result<ScriptValue> read_property(const ObjectRef&, std::uint16_t) override { return ScriptValue(0); }
    kelva_base::Result<PropertyLocation> property_location(const ObjectRef&, std::uint16_t) override {
        return PropertyLocation{};
    }
    kelva_base::Result<std::int32_t> read_property_integer(const ObjectRef&, std::uint16_t) override { return 0; }
    kelva_base::Status write_property(const ObjectRef&, std::uint16_t, std::int32_t) override { return {}; }
    kelva_base::Status end_script(ScriptThread) override { return {}; }
};

void BM_LoopOverLocals(benchmark::State& state) {
    auto instance = create_instance(share_program(counting_loop()), 0, {0, 0, 7, kRounds}, "bench");
    if (!instance.ok()) {
        state.SkipWithError(instance.error().chained().c_str());
        return;
    }
    StubHost host;
    std::int64_t steps = 0;
    for (auto _ : state) {
        auto ran = execute_thread(*instance, ScriptThread::Main, host, {}, kStepBudget * 100);
        if (!ran.ok()) {
            state.SkipWithError(ran.error().chained().c_str());
            return;
        }
        steps += 4 * std::int64_t{kRounds} + 3;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_LoopOverLocals)->Unit(benchmark::kMillisecond);

// The same loop written by hand over the same value types: the baseline.
void BM_LoopOverLocalsByHand(benchmark::State& state) {
    std::vector<std::optional<ScriptValue>> v = {0, 0, 7, kRounds};
    std::int64_t steps = 0;
    for (auto _ : state) {
        for (;;) {
            auto l0 = std::get<std::int32_t>(*v[0]);
            v[1] = ScriptValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(l0) * 3u +
                                                         static_cast<std::uint32_t>(std::get<std::int32_t>(*v[2]))));
            v[0] = ScriptValue(l0 + 1);
            if (!(std::get<std::int32_t>(*v[0]) < std::get<std::int32_t>(*v[3]))) break;
        }
        v[0] = ScriptValue(0);
        benchmark::DoNotOptimize(v);
        steps += 4 * std::int64_t{kRounds} + 3;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_LoopOverLocalsByHand)->Unit(benchmark::kMillisecond);

// About 20 steps per frame: nine assign/increment pairs, one native call, a yield.
Program actor_frame() {
    Program p;
    p.version = kProgramVersion;
    p.variables = {0, 1, 2, 3};
    std::uint32_t n = 0;
    for (int k = 0; k < 9; ++k) {
        p.steps[n] = Step{n + 1, op::Assign{local_place(1), Formula{local_read(2), {{1, local_read(3)}}}}};
        ++n;
        p.steps[n] = Step{n + 1, op::Increment{local_place(0), 1}};
        ++n;
    }
    Call call{0, CallKind::Function, Object{}, FunctionId{102}, {local_read(0), literal(5)}};
    p.steps[n] = Step{n + 1, op::CallOp{call}};
    ++n;
    p.steps[n] = Step{n + 1, op::Yield{}};
    ++n;
    p.steps[n] = Step{n + 1, op::Goto{0}};
    return p;
}

void BM_FrameOf256Actors(benchmark::State& state) {
    SharedProgram shared = share_program(actor_frame());
    std::vector<ProgramInstance> actors;
    for (int i = 0; i < 256; ++i) {
        auto made = create_instance(shared, static_cast<std::uint32_t>(i * 1000), {0, 1, 2, 3}, "actor");
        if (!made.ok()) {
            state.SkipWithError(made.error().chained().c_str());
            return;
        }
        actors.push_back(std::move(made).value());
    }
    StubHost host;
    for (auto _ : state) {
        for (auto& actor : actors) {
            auto ran = run_script_step(actor, host, {}, 256, kStepBudget, false);
            if (!ran.ok()) {
                state.SkipWithError(ran.error().chained().c_str());
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_FrameOf256Actors)->Unit(benchmark::kMicrosecond);

}  // namespace
