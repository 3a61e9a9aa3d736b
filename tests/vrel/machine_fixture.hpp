#pragma once
// Programs as C++ records and a scripted host that logs every call the
// machine makes, for the script machine's tests.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vrel/host.hpp"
#include "vrel/interpreter.hpp"
#include "vrel/program.hpp"

namespace kelva_vrel::testing {

inline Object me() { return {}; }
inline Object player() { return {Object::Kind::Player, 0, 0}; }
inline Object camera() { return {Object::Kind::Camera, 0, 0}; }
inline Object named(std::uint32_t string) { return {Object::Kind::Named, string, 0}; }
inline Object local_object(std::uint8_t index) { return {Object::Kind::Local, 0, index}; }

inline Place flag(std::uint16_t index) { return {Place::Kind::Flag, index, {}, 0}; }
inline Place local(std::uint16_t index) { return {Place::Kind::Local, index, {}, 0}; }
inline Place property(Object object, std::uint16_t reference) { return {Place::Kind::Property, 0, object, reference}; }

inline Value integer(std::int32_t v) {
    Value out;
    out.value = v;
    return out;
}
inline Value string_value(std::uint32_t index) {
    Value out;
    out.kind = Value::Kind::String;
    out.index = index;
    return out;
}
inline Value read(Place place) {
    Value out;
    out.kind = Value::Kind::Read;
    out.place = place;
    return out;
}
inline Value update(Place place, std::int32_t delta) {
    Value out;
    out.kind = Value::Kind::Update;
    out.place = place;
    out.delta = delta;
    return out;
}

inline Call call(std::uint16_t native, CallKind kind = CallKind::Function, std::vector<Value> arguments = {},
                 Object target = {}, std::uint16_t function_id = 0) {
    return Call{function_id, kind, target, FunctionId{native}, std::move(arguments)};
}
inline Value call_value(Call c) {
    Value out;
    out.kind = Value::Kind::Call;
    out.call = Boxed<Call>(std::move(c));
    return out;
}
inline Value object_call_value(Call c) {
    Value out;
    out.kind = Value::Kind::ObjectCall;
    out.call = Boxed<Call>(std::move(c));
    return out;
}

inline Formula formula(Value first, std::vector<std::pair<std::uint8_t, Value>> rest = {}) {
    return Formula{std::move(first), std::move(rest)};
}
inline Condition condition(Value lhs, std::uint8_t comparison, Value rhs, std::uint8_t conjunction = 0) {
    return Condition{std::move(lhs), comparison, std::move(rhs), conjunction};
}

inline Program program(std::map<std::uint32_t, Step> steps, std::vector<std::int32_t> variables = {},
                       std::vector<std::string> strings = {}, std::uint32_t entry = 0) {
    return Program{kProgramVersion, entry, std::move(variables), std::move(strings), std::move(steps)};
}

// Native ids used throughout.
inline constexpr std::uint16_t kWait = 60;
inline constexpr std::uint16_t kRotate = 43;
inline constexpr std::uint16_t kRnd = 102;

inline std::string show(const ScriptOperand& operand) {
    if (const auto* i = std::get_if<std::int32_t>(&operand)) return std::to_string(*i);
    if (const auto* a = std::get_if<ActorReference>(&operand)) return fmt::format("@{}:{}", a->generation, a->index);
    return "'" + std::get<std::string>(operand) + "'";
}

inline std::string show(Operands operands) {
    std::string out = "[";
    for (std::size_t i = 0; i < operands.size(); ++i) out += (i ? "," : "") + show(operands[i]);
    return out + "]";
}

inline std::string show(const TaskContext& c) {
    return fmt::format("{}/{}/{}", c.elapsed ? std::to_string(*c.elapsed) : "-", c.active, c.blocking);
}

inline std::string show(const ObjectRef& o) {
    switch (o.kind) {
        case ObjectRef::Kind::Me: return "me";
        case ObjectRef::Kind::Player: return "player";
        case ObjectRef::Kind::Camera: return "camera";
        case ObjectRef::Kind::Named: return "named:" + o.name;
        case ObjectRef::Kind::Actor: return fmt::format("@{}:{}", o.actor.generation, o.actor.index);
    }
    return "?";
}

inline std::string show(const CallContext& context) {
    if (const auto* s = std::get_if<TaskSource>(&context))
        return fmt::format("task {}+{}{} {}", s->origin, s->instruction, s->object_call ? " object" : "", s->thread);
    static const char* marks[] = {"statement", "value", "object value", "hook"};
    return marks[static_cast<int>(std::get<CallMark>(context))];
}

// A host whose answers are queued by the test and whose calls are logged as text.
class ScriptedHost : public ScriptHost {
public:
    std::vector<std::string> log;
    // Answers, consumed in order; defaults when empty.
    std::deque<kelva_base::Result<NativeOutcome>> natives;
    std::deque<kelva_base::Result<bool>> steps;
    std::deque<kelva_base::Result<CallResult>> answers;  // call_native; default: run here (2)
    std::optional<ActorReference> actor_result;
    std::optional<ActorReference> native_actor;  // produced by the next run_native
    std::map<std::uint16_t, PropertyLocation> locations;
    std::map<std::uint16_t, ScriptValue> properties;
    std::map<std::pair<std::uint32_t, std::uint32_t>, Call> foreign;
    std::map<std::uint64_t, std::string> cancel_failures;
    std::optional<std::string> end_failure;
    std::optional<std::uint8_t> return_code;  // written by store_task_slot
    bool log_slots = true;                    // store/load of every slot is noisy

    kelva_base::Result<NativeOutcome> run_native(const ObjectRef& target, CallKind kind, FunctionId function,
                                                 Operands operands, const TaskContext& context,
                                                 GlobalFlags) override {
        log.push_back(fmt::format("run_native {} {} {} {} {}", show(target), static_cast<int>(kind), function,
                                  show(operands), show(context)));
        if (native_actor) actor_result = std::exchange(native_actor, std::nullopt);
        return next(natives, NativeOutcome{});
    }
    kelva_base::Result<bool> step_task(std::uint64_t token, Operands operands, const TaskContext& context,
                                       GlobalFlags) override {
        log.push_back(fmt::format("step_task {} {} {}", token, show(operands), show(context)));
        return next(steps, false);
    }
    void bind_program(std::uint32_t origin, const SharedProgram&) override {
        log.push_back(fmt::format("bind {}", origin));
    }
    std::optional<ActorReference> take_actor_result() override {
        log.push_back("take_actor");
        return std::exchange(actor_result, std::nullopt);
    }
    kelva_base::Result<ScriptOperand> string_operand(std::uint32_t index,
                                                     const std::vector<std::string>& strings) override {
        log.push_back(fmt::format("string {}", index));
        if (index >= strings.size()) return kelva_base::Error("no such string");
        return ScriptOperand(strings[index]);
    }
    void begin_call(const CallContext& context) override { log.push_back("begin " + show(context)); }
    void load_task_slot(std::uint8_t slot, bool scaled, std::uint32_t counter) override {
        if (log_slots) log.push_back(fmt::format("load {} {} {}", slot, scaled, counter));
    }
    void store_task_slot(std::uint8_t slot, std::uint8_t& script_return) override {
        if (log_slots) log.push_back(fmt::format("store {}", slot));
        if (return_code) script_return = *return_code;
    }
    kelva_base::Result<CallResult> call_native(const ObjectRef& target, const Call& c, const std::vector<std::string>&,
                                               const CallContext& context, GlobalFlags) override {
        log.push_back(fmt::format("call_native {} {} {}", show(target), c.function, show(context)));
        return next(answers, CallResult{2, 0});
    }
    kelva_base::Result<Call> foreign_call(std::uint32_t origin, std::uint32_t step) override {
        log.push_back(fmt::format("foreign {} {}", origin, step));
        auto it = foreign.find({origin, step});
        if (it == foreign.end()) return kelva_base::Error("no foreign call");
        return it->second;
    }
    kelva_base::Status cancel_task(std::uint64_t token) override {
        log.push_back(fmt::format("cancel {}", token));
        if (auto it = cancel_failures.find(token); it != cancel_failures.end()) return kelva_base::Error(it->second);
        return {};
    }
    kelva_base::Result<ScriptValue> read_property(const ObjectRef& object, std::uint16_t reference) override {
        log.push_back(fmt::format("read_property {} {}", show(object), reference));
        auto it = properties.find(reference);
        if (it == properties.end()) return kelva_base::Error("no such property");
        return it->second;
    }
    kelva_base::Result<PropertyLocation> property_location(const ObjectRef& object, std::uint16_t reference) override {
        log.push_back(fmt::format("locate {} {}", show(object), reference));
        auto it = locations.find(reference);
        return it == locations.end() ? PropertyLocation{} : it->second;
    }
    kelva_base::Result<std::int32_t> read_property_integer(const ObjectRef&, std::uint16_t) override {
        return kelva_base::Error("unused");
    }
    kelva_base::Status write_property(const ObjectRef& object, std::uint16_t reference, std::int32_t value) override {
        log.push_back(fmt::format("write_property {} {} {}", show(object), reference, value));
        if (!properties.contains(reference)) return kelva_base::Error("no such property");
        properties[reference] = value;
        return {};
    }
    kelva_base::Status end_script(ScriptThread thread) override {
        log.push_back(fmt::format("end {}", thread));
        if (end_failure) return kelva_base::Error(*end_failure);
        return {};
    }

private:
    template <class T>
    static kelva_base::Result<T> next(std::deque<kelva_base::Result<T>>& queue, T fallback) {
        if (queue.empty()) return fallback;
        auto out = std::move(queue.front());
        queue.pop_front();
        return out;
    }
};

inline NativeOutcome outcome_value(std::uint32_t v) { return {NativeOutcome::Code::Value, v, 0}; }
inline NativeOutcome outcome_none() { return {NativeOutcome::Code::NoValue, 0, 0}; }
inline NativeOutcome outcome_pending(std::uint64_t token) { return {NativeOutcome::Code::Pending, 0, token}; }
inline NativeOutcome outcome_clear(std::uint32_t v) { return {NativeOutcome::Code::ClearOwnTasks, v, 0}; }
inline NativeOutcome outcome_completed() { return {NativeOutcome::Code::Completed, 0, 0}; }

// A validated instance or a failed test.
inline ProgramInstance instance_of(Program p, std::uint32_t origin = 0, std::string name = "actor") {
    std::vector<std::int32_t> values = p.variables;
    auto made = create_instance(share_program(std::move(p)), origin, values, std::move(name));
    if (!made.ok()) throw std::runtime_error(made.error().chained());
    return std::move(made).value();
}

// An instance of a program that need not pass the checks, for the machine's own run-time refusals.
inline ProgramInstance raw_instance(Program p, std::uint32_t origin = 0, std::string name = "actor") {
    ProgramInstance instance;
    instance.name = std::move(name);
    instance.origin = origin;
    instance.state.variables.assign(p.variables.begin(), p.variables.end());
    instance.state.threads[0] = Continuation{p.entry};
    if (p.entry != 0) instance.state.threads[1] = Continuation{0};
    instance.program = share_program(std::move(p));
    return instance;
}

inline std::string show(const std::optional<ScriptValue>& v) {
    if (!v) return "-";
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return std::to_string(*i);
    const auto& a = std::get<ActorReference>(*v);
    return fmt::format("@{}:{}", a.generation, a.index);
}

// The registers in one line, for before/after tables.
inline std::string registers(const ProgramInstance& instance) {
    const State& s = instance.state;
    std::string vars;
    for (std::size_t i = 0; i < s.variables.size(); ++i) vars += (i ? "," : "") + show(s.variables[i]);
    std::string tasks;
    for (std::size_t i = 0; i < kTaskSlots; ++i) {
        if (!s.tasks[i]) continue;
        tasks += fmt::format(" slot{}={}:{}:s{}p{}t{}", i, s.tasks[i]->token, s.tasks[i]->operand, s.task_status[i],
                             s.task_pause[i], s.task_timer[i]);
    }
    auto cursor = [&](std::size_t t) { return s.threads[t] ? std::to_string(s.threads[t]->cursor) : "-"; };
    return fmt::format("main={} int={} ret={} rv={}/{} anchor={} vars=[{}]{}", cursor(0), cursor(1),
                       s.return_to ? std::to_string(*s.return_to) : "-", s.script_return, s.saved_return, s.anchor,
                       vars, tasks);
}

inline std::string error_text(const kelva_base::Status& s) { return s.ok() ? "ok" : s.error().chained(); }
template <class T>
std::string error_text(const kelva_base::Result<T>& r) {
    return r.ok() ? "ok" : r.error().chained();
}

}  // namespace kelva_vrel::testing
