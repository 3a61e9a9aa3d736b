#include "vrel/snapshot.hpp"

#include <set>

#include <fmt/format.h>

#include "vrel/validation.hpp"

namespace kelva_vrel {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {

const Call* call_of(const Step& step) {
    if (const auto* c = std::get_if<op::CallOp>(&step.operation)) return &c->call;
    if (const auto* c = std::get_if<op::ObjectCall>(&step.operation)) return &c->call;
    return nullptr;
}

Status check_slot(const Snapshot& snapshot, const Task& task, const std::vector<const Task*>& earlier) {
    const TaskSource& source = task.source;
    auto program = snapshot.programs.find(source.origin);
    if (program == snapshot.programs.end()) return Error("source program absent");
    auto step = program->second.steps.find(source.instruction);
    if (step == program->second.steps.end()) return Error("source instruction absent");
    const Call* call = call_of(step->second);
    if (!call) return Error("source instruction is not a call");
    const bool object_call = std::holds_alternative<op::ObjectCall>(step->second.operation);
    if (source.object_call != object_call) return Error("source operand kind mismatch");
    if (call->kind == CallKind::Function) return Error("source instruction is a function");
    if (task.legacy && task.legacy->blocking != (call->kind == CallKind::Task)) return Error("blocking state mismatch");
    auto identity = task_operand_identity(source.origin, source.instruction, object_call);
    if (!identity) return Error("task operand identity overflow");
    if (*identity != task.operand) return Error("operand identity mismatch");
    for (const Task* other : earlier)
        if (other->token == task.token) return Error(fmt::format("duplicate saved token {}", task.token));
    for (const Task* other : earlier)
        if (other->operand == task.operand) return Error(fmt::format("duplicate operand identity {}", task.operand));
    return {};
}

Status check_cursor(const Program& owner, std::size_t thread, std::uint32_t cursor) {
    if (!owner.steps.contains(cursor)) return Error(fmt::format("thread {} cursor {} is not an instruction", thread, cursor));
    return {};
}

}  // namespace

Status validate_snapshot(const Snapshot& snapshot) {
    if (snapshot.version != 1 && snapshot.version != 2)
        return Error(fmt::format("unsupported VM snapshot version {}", snapshot.version));
    auto owner_it = snapshot.programs.find(snapshot.origin);
    if (owner_it == snapshot.programs.end()) return Error("owning program absent");
    for (const auto& [origin, program] : snapshot.programs)
        if (Status s = validate_program(program); !s.ok())
            return std::move(s).error().context(fmt::format("code source {}", origin));
    const Program& owner = owner_it->second;
    const State& state = snapshot.state;
    if (state.variables.size() != owner.variables.size()) return Error("local variable count mismatch");
    if (!state.threads[0]) return Error(fmt::format("thread {} continuation presence mismatch", 0));
    KELVA_TRY(check_cursor(owner, 0, state.threads[0]->cursor));
    if (state.threads[1].has_value() != (owner.entry != 0))
        return Error(fmt::format("thread {} continuation presence mismatch", 1));
    if (state.threads[1]) KELVA_TRY(check_cursor(owner, 1, state.threads[1]->cursor));
    if (state.return_to && !owner.steps.contains(*state.return_to))
        return Error(fmt::format("return cursor {} is not an instruction", *state.return_to));

    std::set<std::uint32_t> referenced{snapshot.origin};
    std::vector<const Task*> earlier;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        if (!state.tasks[slot]) continue;
        const Task& task = *state.tasks[slot];
        referenced.insert(task.source.origin);
        if (Status s = check_slot(snapshot, task, earlier); !s.ok())
            return std::move(s).error().context(fmt::format("task slot {}", slot));
        earlier.push_back(&task);
    }
    if (referenced.size() != snapshot.programs.size()) return Error("unreferenced source program");
    return {};
}

Result<std::vector<SavedTask>> saved_tasks(const Snapshot& snapshot) {
    KELVA_TRY(validate_snapshot(snapshot));
    std::vector<SavedTask> out;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        const auto& task = snapshot.state.tasks[slot];
        if (!task) continue;
        const Step& step = snapshot.programs.at(task->source.origin).steps.at(task->source.instruction);
        out.push_back({static_cast<std::uint8_t>(slot), call_of(step), task->token, task->source});
    }
    return out;
}

Result<Snapshot> capture_vm(const ProgramInstance& instance, const LivePrograms& live) {
    Snapshot snapshot;
    snapshot.programs.emplace(instance.origin, instance.program->program());
    for (const auto& task : instance.state.tasks) {
        if (!task || snapshot.programs.contains(task->source.origin)) continue;
        auto found = live.find(task->source.origin);
        if (found == live.end() || !found->second)
            return Error(fmt::format("snapshot task source {} unavailable", task->source.origin));
        snapshot.programs.emplace(task->source.origin, found->second->program());
    }
    snapshot.state = instance.state;
    snapshot.version = kSnapshotVersion;
    snapshot.origin = instance.origin;
    if (Status s = validate_snapshot(snapshot); !s.ok())
        return std::move(s).error().context(fmt::format("{} snapshot", instance.name));
    return snapshot;
}

namespace {

Result<ProgramInstance> restore(std::uint32_t origin, Snapshot& snapshot, const LivePrograms& live,
                                const TokenBindings& bindings, std::string& name) {
    if (origin != snapshot.origin) return Error("owning code origin mismatch");
    KELVA_TRY(validate_snapshot(snapshot));
    for (const auto& [key, saved] : snapshot.programs) {
        auto found = live.find(key);
        if (found == live.end() || !found->second) return Error(fmt::format("code source {} unavailable", key));
        if (!(found->second->program() == saved)) return Error(fmt::format("code source {} content mismatch", key));
    }
    State& state = snapshot.state;
    std::size_t occupied = 0;
    for (const auto& task : state.tasks) occupied += task.has_value();
    if (occupied != bindings.size()) return Error("task token binding count mismatch");
    std::set<std::uint64_t> given;
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        auto& task = state.tasks[slot];
        if (!task) continue;
        auto bound = bindings.find(task->token);
        if (bound == bindings.end())
            return Error(fmt::format("task slot {} token {} has no binding", slot, task->token));
        if (!given.insert(bound->second).second)
            return Error(fmt::format("task slot {} duplicates restored token {}", slot, bound->second));
        task->token = bound->second;
    }
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        auto& task = state.tasks[slot];
        if (!task) continue;
        if (task->legacy) {
            state.task_timer[slot] = task->legacy->counter;
            state.task_status[slot] = task->legacy->blocking ? 1 : 0;
            state.task_pause[slot] = task->legacy->paused ? 1 : 0;
        }
        task->legacy.reset();
    }
    ProgramInstance instance;
    instance.name = std::move(name);
    instance.state = std::move(state);
    instance.program = live.at(origin);
    instance.origin = origin;
    return instance;
}

}  // namespace

Result<ProgramInstance> restore_vm(std::uint32_t origin, Snapshot snapshot, const LivePrograms& live,
                                   const TokenBindings& bindings, std::string name) {
    std::string context = fmt::format("{} restore", name);
    auto restored = restore(origin, snapshot, live, bindings, name);
    if (!restored.ok()) return std::move(restored).error().context(std::move(context));
    return restored;
}

}  // namespace kelva_vrel
