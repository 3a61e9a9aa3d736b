#include "vrel/interpreter.hpp"

#include <fmt/format.h>

#include "base/wrap.hpp"
#include "vrel/evaluate.hpp"
#include "vrel/tasks.hpp"
#include "vrel/validation.hpp"

namespace kelva_vrel {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
namespace wrap = kelva_base::wrap;

std::string_view thread_name(ScriptThread thread) { return thread == ScriptThread::Main ? "Main" : "Interrupt"; }

Result<ProgramInstance> create_instance(SharedProgram program, std::uint32_t origin,
                                        const std::vector<std::int32_t>& variables, std::string name) {
    const Program& p = program->program();
    if (Status valid = validate_program(p); !valid.ok())
        return Error(fmt::format("{}: {}", name, valid.error().chained()));
    if (variables.size() != p.variables.size()) return Error(fmt::format("{}: local variable count mismatch", name));
    ProgramInstance instance;
    instance.name = std::move(name);
    instance.origin = origin;
    instance.state.variables.assign(variables.begin(), variables.end());
    instance.state.threads[0] = Continuation{p.entry};
    if (p.entry != 0) instance.state.threads[1] = Continuation{0};
    instance.program = std::move(program);
    return instance;
}

namespace {

// The formula arithmetic; nothing on a zero divisor or an unknown operator.
std::optional<std::int32_t> apply_operator(std::uint8_t code, std::int32_t a, std::int32_t b) {
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (code) {
        case 1: return wrap::add(a, b);
        case 2: return wrap::sub(a, b);
        case 3: return wrap::mul(a, b);
        case 4:
            if (ub == 0) return std::nullopt;
            return static_cast<std::int32_t>(ua / ub);
        case 5: return wrap::shl(a, ub);
        case 6: return wrap::sar(a, ub);
        case 7: return static_cast<std::int32_t>(ua & ub);
        case 8: return static_cast<std::int32_t>(ua | ub);
        case 9: return static_cast<std::int32_t>(ua ^ ub);
        default: return std::nullopt;
    }
}

Status refuse_failed(const ProgramInstance& instance) {
    if (instance.state.failure) return Error(*instance.state.failure);
    return {};
}

// Outcome of one step: where the thread goes and whether it stops there.
struct Move {
    std::uint32_t number = 0;
    std::uint32_t index = plan::kAbsent;
    bool stop = false;
};

class Runner {
public:
    Runner(ProgramInstance& instance, ScriptThread thread, ScriptHost& host, GlobalFlags flags)
        : instance_(instance),
          state_(instance.state),
          program_(*instance.program),
          thread_(thread),
          host_(host),
          flags_(flags) {}

    Result<Move> general(const plan::Step& step);

    // Integer-only forms over locals; false sends the step to the general path, which
    // then produces the same result or the failure.
    bool fast_value(const plan::Operand& operand, std::int32_t& out) const {
        if (!operand.local) {
            out = operand.literal;
            return true;
        }
        if (operand.index >= state_.variables.size()) return false;
        const auto& slot = state_.variables[operand.index];
        if (!slot) return false;
        const auto* integer = std::get_if<std::int32_t>(&*slot);
        if (!integer) return false;
        out = *integer;
        return true;
    }

    bool fast_assign(const plan::Step& step) {
        std::int32_t acc = 0;
        if (!fast_value(step.first, acc)) return false;
        const plan::Term* terms = program_.terms().data();
        for (std::uint32_t k = step.begin; k < step.end; ++k) {
            std::int32_t b = 0;
            if (!fast_value(terms[k].operand, b)) return false;
            auto r = apply_operator(terms[k].code, acc, b);
            if (!r) return false;
            acc = *r;
        }
        if (step.local >= state_.variables.size()) return false;
        state_.variables[step.local] = ScriptValue(acc);
        return true;
    }

    bool fast_increment(const plan::Step& step) {
        plan::Operand operand{true, step.local, 0};
        std::int32_t v = 0;
        if (!fast_value(operand, v)) return false;
        state_.variables[step.local] = ScriptValue(wrap::add(v, step.delta));
        return true;
    }

    // -1: use the general path.
    int fast_if(const plan::Step& step) const {
        const plan::Test* tests = program_.tests().data();
        bool acc = false;
        for (std::uint32_t k = step.begin; k < step.end; ++k) {
            std::int32_t l = 0, r = 0;
            if (!fast_value(tests[k].lhs, l) || !fast_value(tests[k].rhs, r)) return -1;
            bool result = false;
            switch (tests[k].comparison) {
                case 0: result = l == r; break;
                case 1: result = l != r; break;
                case 2: result = l < r; break;
                case 3: result = l > r; break;
                case 4: result = l <= r; break;
                default: result = l >= r; break;
            }
            if (k == step.begin) acc = result;
            else if (tests[k - 1].conjunction == 1) acc = acc && result;
            else acc = acc || result;
        }
        return acc ? 1 : 0;
    }

private:
    Result<ScriptValue> formula(const Formula& f);
    Result<bool> conditions(const std::vector<Condition>& list);
    Status label_operation(const Operation& operation, std::uint32_t label);
    Move to_number(std::uint32_t number, bool stop) const { return {number, program_.index_of(number), stop}; }

    ProgramInstance& instance_;
    State& state_;
    const ExecutableProgram& program_;
    ScriptThread thread_;
    ScriptHost& host_;
    GlobalFlags flags_;
};

Result<ScriptValue> Runner::formula(const Formula& f) {
    const auto& strings = program_.program().strings;
    KELVA_TRY_ASSIGN(ScriptOperand first, evaluate_value(instance_, f.first, flags_, host_, strings));
    if (std::holds_alternative<std::string>(first)) return Error("scalar operand required");
    if (const auto* actor = std::get_if<ActorReference>(&first)) {
        if (f.rest.empty()) return ScriptValue(*actor);
        return Error(kActorAsInteger);
    }
    std::int32_t acc = std::get<std::int32_t>(first);
    for (const auto& [code, value] : f.rest) {
        KELVA_TRY_ASSIGN(ScriptOperand operand, evaluate_value(instance_, value, flags_, host_, strings));
        const auto* b = std::get_if<std::int32_t>(&operand);
        if (!b) return Error("integer operand required");
        auto r = apply_operator(code, acc, *b);
        if (!r) {
            if (code == 4) return Error("VREL division by zero");
            return Error(fmt::format("invalid formula operator {}", code));
        }
        acc = *r;
    }
    return ScriptValue(acc);
}

// Conditions compare integers and actor references; a text cannot take part.
Result<ScriptValue> scalar(Result<ScriptOperand> operand) {
    if (!operand.ok()) return std::move(operand).error();
    if (const auto* integer = std::get_if<std::int32_t>(&*operand)) return ScriptValue(*integer);
    if (const auto* actor = std::get_if<ActorReference>(&*operand)) return ScriptValue(*actor);
    return Error("scalar operand required");
}

Result<bool> Runner::conditions(const std::vector<Condition>& list) {
    if (list.empty()) return Error("condition list absent");
    const auto& strings = program_.program().strings;
    bool acc = false;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const Condition& c = list[k];
        KELVA_TRY_ASSIGN(ScriptValue lhs, scalar(evaluate_value(instance_, c.lhs, flags_, host_, strings)));
        KELVA_TRY_ASSIGN(ScriptValue rhs, scalar(evaluate_value(instance_, c.rhs, flags_, host_, strings)));
        bool result = false;
        if (c.comparison <= 1) {
            result = (lhs == rhs) == (c.comparison == 0);
        } else if (c.comparison <= 5) {
            const auto* l = std::get_if<std::int32_t>(&lhs);
            const auto* r = std::get_if<std::int32_t>(&rhs);
            if (!l || !r) return Error(kActorAsInteger);
            switch (c.comparison) {
                case 2: result = *l < *r; break;
                case 3: result = *l > *r; break;
                case 4: result = *l <= *r; break;
                default: result = *l >= *r; break;
            }
        } else {
            return Error(fmt::format("invalid comparison {}", c.comparison));
        }
        if (k == 0) {
            acc = result;
            continue;
        }
        std::uint8_t conjunction = list[k - 1].conjunction;
        if (conjunction == 1) acc = acc && result;
        else if (conjunction == 2) acc = acc || result;
        else return Error(fmt::format("invalid conjunction {}", conjunction));
    }
    if (list.back().conjunction != 0) return Error("condition list is not terminated");
    return acc;
}

Status Runner::label_operation(const Operation& operation, std::uint32_t label) {
    std::uint64_t sum = std::uint64_t{instance_.origin} + label;
    if (sum >= 0xFFFFFFFFu) return Error("task label overflow");
    const auto identity = static_cast<std::uint32_t>(sum + 1);
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        auto& task = state_.tasks[slot];
        if (!task || task->operand != identity) continue;
        if (std::holds_alternative<op::TaskPause>(operation)) {
            state_.task_pause[slot] = 1;
        } else if (std::holds_alternative<op::TaskResume>(operation)) {
            state_.task_pause[slot] = 0;
        } else {
            KELVA_TRY(host_.cancel_task(task->token));
            task.reset();
            state_.task_status[slot] = 0;
            state_.task_pause[slot] = 0;
        }
    }
    return {};
}

Result<Move> Runner::general(const plan::Step& step) {
    const Operation& operation = *step.operation;
    const Move next{step.next_number, step.next, false};
    auto target_number = [&](std::uint32_t number) { return Move{number, step.target, false}; };
    switch (operation.index()) {
        case 0:    // call
        case 1: {  // object_call
            const bool object_call = operation.index() == 1;
            const Call& call = object_call ? std::get<op::ObjectCall>(operation).call : std::get<op::CallOp>(operation).call;
            CallContext context = CallMark::StatementFunction;
            if (call.kind != CallKind::Function)
                context = TaskSource{instance_.origin, step.number, object_call, thread_};
            KELVA_TRY_ASSIGN(DispatchResult result, execute_call(instance_, call, context, host_, flags_));
            Move move = next;
            move.stop = !object_call && result.yield;
            return move;
        }
        case 2: {  // assign
            const auto& assign = std::get<op::Assign>(operation);
            KELVA_TRY_ASSIGN(ScriptValue value, formula(assign.formula));
            KELVA_TRY(write_place(instance_, assign.destination, value, flags_, host_));
            return next;
        }
        case 3: {  // increment
            const auto& increment = std::get<op::Increment>(operation);
            KELVA_TRY_ASSIGN(ScriptValue value, read_place(instance_, increment.destination, flags_, host_));
            const auto* integer = std::get_if<std::int32_t>(&value);
            if (!integer) return Error(kActorAsInteger);
            KELVA_TRY(write_place(instance_, increment.destination, ScriptValue(wrap::add(*integer, increment.delta)),
                                  flags_, host_));
            return next;
        }
        case 4: {  // if
            const auto& branch = std::get<op::If>(operation);
            KELVA_TRY_ASSIGN(bool holds, conditions(branch.conditions));
            return holds ? next : target_number(branch.target);
        }
        case 5:  // goto
            return target_number(std::get<op::Goto>(operation).target);
        case 6: {  // end
            KELVA_TRY(host_.end_script(thread_));
            Move move = target_number(std::get<op::End>(operation).target);
            move.stop = true;
            return move;
        }
        case 7: {  // gosub
            state_.return_to = step.next_number;
            return target_number(std::get<op::Gosub>(operation).target);
        }
        case 8:  // return
            if (state_.return_to) {
                state_.script_return = state_.saved_return;
                return to_number(*state_.return_to, false);
            }
            if (state_.threads[0]) state_.threads[0]->cursor = 0;
            return to_number(0, true);
        case 9:  // endint
            return to_number(0, true);
        case 10:  // anchor
            state_.anchor = std::get<op::Anchor>(operation).value;
            return next;
        case 11: {  // yield
            Move move = next;
            move.stop = true;
            return move;
        }
        case 12:
            KELVA_TRY(label_operation(operation, std::get<op::TaskStop>(operation).label));
            return next;
        case 13:
            KELVA_TRY(label_operation(operation, std::get<op::TaskPause>(operation).label));
            return next;
        case 14:
            KELVA_TRY(label_operation(operation, std::get<op::TaskResume>(operation).label));
            return next;
        case 15: {  // script_rv
            const auto& rv = std::get<op::ScriptRv>(operation);
            if (state_.script_return != rv.expected) return target_number(rv.target);
            if (rv.save_return) state_.saved_return = state_.script_return;
            return next;
        }
        default:  // unsupported
            return Error(std::get<op::Unsupported>(operation).reason);
    }
}

std::string budget_message(std::uint32_t budget) {
    return fmt::format("non-yielding script exceeded execution budget {}", budget);
}

Status record(ProgramInstance& instance, ScriptThread thread, std::uint32_t cursor, const Error& error) {
    std::string text = fmt::format("{} instruction {} thread {}: {}", instance.name, cursor, thread, error.chained());
    instance.state.failure = text;
    return Error(std::move(text));
}

}  // namespace

Status execute_thread(ProgramInstance& instance, ScriptThread thread, ScriptHost& host, GlobalFlags flags,
                      std::uint32_t budget) {
    instance.executed_steps = 0;
    auto& continuation = instance.state.threads[static_cast<std::size_t>(thread)];
    if (!continuation) return Error(fmt::format("{} thread {}: continuation absent", instance.name, thread));
    if (budget == 0) return record(instance, thread, continuation->cursor, Error(budget_message(0)));

    SharedProgram hold = instance.program;
    const ExecutableProgram& program = *hold;
    const plan::Step* steps = program.steps().data();
    Runner runner(instance, thread, host, flags);
    std::uint32_t index = program.index_of(continuation->cursor);
    // Kept in a local for the loop and published on every way out.
    struct Tally {
        std::uint32_t& out;
        std::uint32_t n = 0;
        ~Tally() { out = n; }
    } tally{instance.executed_steps};
    std::uint32_t& count = tally.n;
    for (;;) {
        // Re-read each round: a host call may have replaced the continuation.
        auto& cursor = instance.state.threads[static_cast<std::size_t>(thread)];
        if (!cursor) return Error(fmt::format("{} thread {}: continuation absent", instance.name, thread));
        if (index == plan::kAbsent) return record(instance, thread, cursor->cursor, Error("instruction absent"));
        ++count;
        const plan::Step& step = steps[index];
        Move move;
        bool done = false;
        switch (step.fast) {
            case plan::Fast::Goto:
                move = {0, step.target, false};
                move.number = step.target == plan::kAbsent ? std::get<op::Goto>(*step.operation).target
                                                           : steps[step.target].number;
                done = true;
                break;
            case plan::Fast::Assign:
                done = runner.fast_assign(step);
                move = {step.next_number, step.next, false};
                break;
            case plan::Fast::Increment:
                done = runner.fast_increment(step);
                move = {step.next_number, step.next, false};
                break;
            case plan::Fast::If: {
                int holds = runner.fast_if(step);
                if (holds >= 0) {
                    done = true;
                    move = holds ? Move{step.next_number, step.next, false}
                                 : Move{steps[step.target].number, step.target, false};
                }
                break;
            }
            case plan::Fast::None:
                break;
        }
        if (!done) {
            Result<Move> ran = runner.general(step);
            if (!ran.ok()) {
                auto& now = instance.state.threads[static_cast<std::size_t>(thread)];
                return record(instance, thread, now ? now->cursor : step.number, ran.error());
            }
            move = *ran;
        }
        auto& after = instance.state.threads[static_cast<std::size_t>(thread)];
        if (!after) after = Continuation{};
        after->cursor = move.number;
        if (move.stop) return {};
        if (count >= budget) return record(instance, thread, move.number, Error(budget_message(budget)));
        index = move.index;
    }
}

Status run_thread(ProgramInstance& instance, ScriptThread thread, ScriptHost& host, GlobalFlags flags,
                  std::uint32_t budget) {
    KELVA_TRY(refuse_failed(instance));
    if (thread == ScriptThread::Main) {
        const State& state = instance.state;
        for (std::size_t slot = 0; slot < kTaskSlots; ++slot)
            if (state.tasks[slot] && state.task_pause[slot] == 0 && state.task_status[slot] != 0) return {};
    }
    return execute_thread(instance, thread, host, flags, budget);
}

Status run_interrupt(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags, std::uint32_t budget) {
    KELVA_TRY(refuse_failed(instance));
    const State& state = instance.state;
    if (!state.threads[1]) return {};
    std::uint64_t identity = std::uint64_t{instance.origin} + state.threads[1]->cursor;
    if (identity > 0xFFFFFFFFu) return Error(fmt::format("{} entry cursor identity overflow", instance.name));
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot)
        if (state.tasks[slot] && state.task_pause[slot] == 0 && state.task_status[slot] != 0 &&
            state.tasks[slot]->operand <= identity)
            return {};
    return execute_thread(instance, ScriptThread::Interrupt, host, flags, budget);
}

Status run_interrupt_stage(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags, std::uint32_t budget) {
    KELVA_TRY(refuse_failed(instance));
    host.bind_program(instance.origin, instance.program);
    return run_interrupt(instance, host, flags, budget);
}

Status run_script_step(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags, std::uint32_t frame_scale,
                       std::uint32_t budget, bool entry_pass) {
    KELVA_TRY(refuse_failed(instance));
    if (entry_pass) {
        KELVA_TRY(run_interrupt(instance, host, flags, budget));
        return execute_thread(instance, ScriptThread::Main, host, flags, budget);
    }
    host.bind_program(instance.origin, instance.program);
    KELVA_TRY(run_interrupt(instance, host, flags, budget));
    KELVA_TRY(advance_tasks(instance, host, flags, true, frame_scale));
    return run_thread(instance, ScriptThread::Main, host, flags, budget);
}

Status run_task_stage(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags, std::uint32_t frame_scale) {
    KELVA_TRY(refuse_failed(instance));
    return advance_tasks(instance, host, flags, true, frame_scale);
}

Status run_thread_after_tasks(ProgramInstance& instance, ScriptThread thread, ScriptHost& host, GlobalFlags flags,
                              std::uint32_t budget) {
    KELVA_TRY(refuse_failed(instance));
    if (thread == ScriptThread::Main) {
        KELVA_TRY(advance_tasks(instance, host, flags, false, 256));
        return run_thread(instance, ScriptThread::Main, host, flags, budget);
    }
    return run_thread(instance, ScriptThread::Interrupt, host, flags, budget);
}

}  // namespace kelva_vrel
