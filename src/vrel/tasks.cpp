#include "vrel/tasks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/log.hpp"
#include "vrel/evaluate.hpp"

namespace kelva_vrel {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {

bool slot_active(const State& state, std::size_t slot) { return state.tasks[slot] && state.task_pause[slot] == 0; }

TaskContext counts(const State& state, std::optional<std::uint32_t> elapsed) {
    TaskContext context;
    context.elapsed = elapsed;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        if (!slot_active(state, slot)) continue;
        ++context.active;
        if (state.task_status[slot] != 0) ++context.blocking;
    }
    return context;
}

void warn_dropped(ProgramInstance& instance, const Call& call, const TaskSource& source) {
    if (instance.warned_dropped_call) return;
    instance.warned_dropped_call = true;
    kelva_engine::log_warn("kelva_vrel", "{}: task call {} at instruction {} dropped: all six task slots are busy",
                           instance.name, call.function, source.instruction);
}

}  // namespace

std::optional<std::uint32_t> task_operand_identity(std::uint32_t origin, std::uint32_t instruction,
                                                   bool object_call) {
    std::uint64_t sum = std::uint64_t{origin} + instruction + (object_call ? 4u : 1u);
    if (sum > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(sum);
}

std::size_t occupied_task_slots(const ProgramInstance& instance) {
    return static_cast<std::size_t>(std::count_if(instance.state.tasks.begin(), instance.state.tasks.end(),
                                                  [](const auto& task) { return task.has_value(); }));
}

std::vector<TaskSummary> task_summaries(const ProgramInstance& instance) {
    std::vector<TaskSummary> out;
    const State& state = instance.state;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        if (!state.tasks[slot]) continue;
        const TaskSource& source = state.tasks[slot]->source;
        out.push_back({static_cast<std::uint8_t>(slot), source.instruction, source.object_call,
                       state.task_status[slot], state.task_pause[slot], state.task_timer[slot]});
    }
    return out;
}

bool has_active_task_slot(const ProgramInstance& instance) {
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot)
        if (slot_active(instance.state, slot)) return true;
    return false;
}

std::optional<std::uint64_t> blocking_task_token(const ProgramInstance& instance, ScriptThread thread) {
    const State& state = instance.state;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot)
        if (slot_active(state, slot) && state.task_status[slot] != 0 && state.tasks[slot]->source.thread == thread)
            return state.tasks[slot]->token;
    return std::nullopt;
}

Result<std::vector<ScriptOperand>> evaluate_arguments(const std::vector<Value>& arguments,
                                                      ProgramInstance& instance, GlobalFlags flags,
                                                      ScriptHost& host, const std::vector<std::string>& strings) {
    std::vector<ScriptOperand> operands;
    operands.reserve(arguments.size());
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        KELVA_TRY_ASSIGN(ScriptOperand operand, evaluate_value(instance, *it, flags, host, strings));
        operands.push_back(std::move(operand));
    }
    std::reverse(operands.begin(), operands.end());
    return operands;
}

Result<DispatchResult> execute_call(ProgramInstance& instance, const Call& call, const CallContext& context,
                                    ScriptHost& host, GlobalFlags flags) {
    KELVA_TRY_ASSIGN(ObjectRef target, resolve_object(instance, call.target));
    const auto& strings = instance.program->program().strings;
    KELVA_TRY_ASSIGN(CallResult answer, host.call_native(target, call, strings, context, flags));
    if (answer.has_value == 2) return dispatch_native(instance, call, strings, context, host, flags);
    return DispatchResult{answer, false};
}

Result<DispatchResult> dispatch_native(ProgramInstance& instance, const Call& call,
                                       const std::vector<std::string>& strings, const CallContext& context,
                                       ScriptHost& host, GlobalFlags flags) {
    State& state = instance.state;
    const auto* source = std::get_if<TaskSource>(&context);
    const bool task_call = call.kind != CallKind::Function;
    if ((source != nullptr) != task_call) return Error("native call/task source mismatch");

    std::uint32_t identity = 0;
    std::size_t free_slot = kTaskSlots;
    const DispatchResult idle{CallResult{1, 0}, false};
    if (source) {
        auto id = task_operand_identity(source->origin, source->instruction, source->object_call);
        if (!id) return Error("task operand identity overflow");
        identity = *id;
        for (const auto& task : state.tasks)
            if (task && task->operand == identity) return idle;  // the step's task is still running
        for (std::size_t slot = 0; slot < kTaskSlots && free_slot == kTaskSlots; ++slot)
            if (!state.tasks[slot]) free_slot = slot;
        if (free_slot == kTaskSlots) {
            warn_dropped(instance, call, *source);
            return idle;
        }
    }

    host.begin_call(context);
    KELVA_TRY_ASSIGN(std::vector<ScriptOperand> operands,
                     evaluate_arguments(call.arguments, instance, flags, host, strings));
    TaskContext task_context = counts(state, task_call ? std::optional<std::uint32_t>(0) : std::nullopt);
    ObjectRef me;
    KELVA_TRY_ASSIGN(NativeOutcome outcome,
                     host.run_native(me, call.kind, call.function, operands, task_context, flags));

    using Code = NativeOutcome::Code;
    if (!task_call) {
        switch (outcome.code) {
            case Code::Value:
                return DispatchResult{CallResult{1, outcome.value}, false};
            case Code::NoValue:
                return DispatchResult{CallResult{0, 0}, false};
            case Code::Pending:
                return Error(fmt::format("pending function {} unsupported", call.function));
            case Code::ClearOwnTasks:
                KELVA_TRY(clear_all_tasks(instance, host));
                return DispatchResult{CallResult{1, outcome.value}, false};
            case Code::Completed:
                return Error(fmt::format("function {} cannot complete as a task", call.function));
        }
        return Error(fmt::format("pending function {} unsupported", call.function));
    }
    switch (outcome.code) {
        case Code::Value:
        case Code::NoValue:
            return Error(
                fmt::format("native task {} must retain a token for its later completion pass", call.function));
        case Code::ClearOwnTasks:
            return Error(fmt::format("native task {} cannot clear its own actor's tasks", call.function));
        case Code::Completed:
            return idle;
        case Code::Pending:
            break;
    }
    for (const auto& task : state.tasks)
        if (task && task->token == outcome.token) return Error(fmt::format("duplicate task token {}", outcome.token));
    // The slot was free when the call began; a host that filled it meanwhile broke its contract.
    if (state.tasks[free_slot]) return Error(fmt::format("task slot {} taken during the call", free_slot));
    host.store_task_slot(static_cast<std::uint8_t>(free_slot), state.script_return);
    state.tasks[free_slot] = Task{outcome.token, identity, std::nullopt, *source};
    state.task_status[free_slot] = call.kind == CallKind::Task ? 1 : 0;
    state.task_pause[free_slot] = 0;
    state.task_timer[free_slot] = 1;
    return DispatchResult{CallResult{1, 0}, call.kind == CallKind::Task};
}

namespace {

// The call a slot's task came from: a step of this program, or of another one through the host.
Result<const Call*> source_call(ProgramInstance& instance, const TaskSource& source, ScriptHost& host,
                                std::optional<Call>& foreign) {
    if (source.origin != instance.origin) {
        KELVA_TRY_ASSIGN(Call call, host.foreign_call(source.origin, source.instruction));
        foreign = std::move(call);
        return &*foreign;
    }
    const auto& steps = instance.program->program().steps;
    auto it = steps.find(source.instruction);
    if (it == steps.end()) return Error("task instruction absent");
    if (const auto* c = std::get_if<op::CallOp>(&it->second.operation)) return &c->call;
    if (const auto* c = std::get_if<op::ObjectCall>(&it->second.operation)) return &c->call;
    return Error("task instruction is not a call");
}

Status step_slot(ProgramInstance& instance, std::size_t slot, ScriptHost& host, GlobalFlags flags, bool scaled,
                 std::uint32_t elapsed) {
    State& state = instance.state;
    const Task task = *state.tasks[slot];
    std::optional<Call> foreign;
    KELVA_TRY_ASSIGN(const Call* call, source_call(instance, task.source, host, foreign));
    state.script_return = 0;
    KELVA_TRY_ASSIGN(std::vector<ScriptOperand> operands,
                     evaluate_arguments(call->arguments, instance, flags, host, instance.program->program().strings));
    TaskContext context = counts(state, scaled ? std::optional<std::uint32_t>(elapsed) : std::nullopt);
    Result<bool> stepped = host.step_task(task.token, operands, context, flags);
    state.task_timer[slot] =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(state.task_timer[slot]) + 1));
    if (!stepped.ok()) return std::move(stepped).error().context(fmt::format("native {}", call->function));
    if (*stepped) {
        state.tasks[slot].reset();
        state.task_status[slot] = 0;
    } else {
        host.store_task_slot(static_cast<std::uint8_t>(slot), state.script_return);
    }
    return {};
}

}  // namespace

Status advance_tasks(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags, bool scaled,
                     std::uint32_t frame_scale) {
    if (instance.state.failure) return Error(*instance.state.failure);
    SharedProgram hold = instance.program;
    State& state = instance.state;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        if (!state.tasks[slot] || state.task_pause[slot] != 0) {
            host.store_task_slot(static_cast<std::uint8_t>(slot), state.script_return);
            continue;
        }
        std::uint32_t timer = static_cast<std::uint16_t>(state.task_timer[slot]);
        std::uint32_t elapsed = (frame_scale * timer) >> 8;
        host.load_task_slot(static_cast<std::uint8_t>(slot), scaled, elapsed);
        const Task task = *state.tasks[slot];
        Status stepped = step_slot(instance, slot, host, flags, scaled, elapsed);
        if (!stepped.ok()) {
            Error error = std::move(stepped).error().context(fmt::format(
                "instruction {} thread {} token {}", task.source.instruction, task.source.thread, task.token));
            std::string text = fmt::format("{} task stage: {}", instance.name, error.chained());
            state.failure = text;
            return Error(std::move(text));
        }
    }
    return {};
}

Status clear_all_tasks(ProgramInstance& instance, ScriptHost& host) {
    State& state = instance.state;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        if (state.tasks[slot]) {
            KELVA_TRY(host.cancel_task(state.tasks[slot]->token));
            state.tasks[slot].reset();
        }
        state.task_status[slot] = 0;
        state.task_pause[slot] = 0;
    }
    return {};
}

Result<CallResult> call_native_hook(ProgramInstance& instance, const Call& call, ScriptHost& host,
                                    GlobalFlags flags) {
    if (call.target.kind != Object::Kind::Me || call.kind != CallKind::Function)
        return Error("native hook must directly call a function on its actor");
    return route_native_call(instance, call, instance.program->program().strings, CallMark::NativeHook, host, flags);
}

Result<CallResult> route_native_call(ProgramInstance& instance, const Call& call,
                                     const std::vector<std::string>& strings, const CallContext& context,
                                     ScriptHost& host, GlobalFlags flags) {
    if (instance.state.failure) return Error(*instance.state.failure);
    Result<DispatchResult> dispatched = dispatch_native(instance, call, strings, context, host, flags);
    if (dispatched.ok()) return dispatched->result;
    Error error = std::move(dispatched).error().context("routed native call");
    std::string text = fmt::format("{} native {}: {}", instance.name, call.function, error.chained());
    instance.state.failure = text;
    return Error(std::move(text));
}

}  // namespace kelva_vrel
