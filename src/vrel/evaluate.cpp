#include "vrel/evaluate.hpp"

#include <fmt/format.h>

#include "base/wrap.hpp"
#include "vrel/tasks.hpp"

namespace kelva_vrel {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

Result<std::int32_t> value_as_integer(const ScriptOperand& operand) {
    if (auto* i = std::get_if<std::int32_t>(&operand)) return *i;
    return Error("integer operand required");
}

Result<ActorReference> value_as_actor(const ScriptOperand& operand) {
    if (auto* a = std::get_if<ActorReference>(&operand)) return *a;
    if (std::holds_alternative<std::int32_t>(operand))
        return Error("actor reference required; integer is not an actor identity");
    return Error("scalar operand required");
}

Result<ObjectRef> resolve_object(const ProgramInstance& instance, const Object& object) {
    ObjectRef out;
    switch (object.kind) {
        case Object::Kind::Me:
            out.kind = ObjectRef::Kind::Me;
            return out;
        case Object::Kind::Player:
            out.kind = ObjectRef::Kind::Player;
            return out;
        case Object::Kind::Camera:
            out.kind = ObjectRef::Kind::Camera;
            return out;
        case Object::Kind::Named: {
            const auto& strings = instance.program->program().strings;
            if (object.string >= strings.size()) return Error("object string absent");
            out.kind = ObjectRef::Kind::Named;
            out.name = strings[object.string];
            return out;
        }
        case Object::Kind::Local: {
            const auto& variables = instance.state.variables;
            if (object.index >= variables.size() || !variables[object.index]) return Error("object local absent");
            const auto* actor = std::get_if<ActorReference>(&*variables[object.index]);
            if (!actor) return Error("actor reference required; integer is not an actor identity");
            out.kind = ObjectRef::Kind::Actor;
            out.actor = *actor;
            return out;
        }
    }
    return Error("object local absent");
}

namespace {

// The host names an entry of the instance's own task arrays, or a property of its own.
Result<PropertyLocation> locate(ScriptHost& host, const ObjectRef& object, std::uint16_t reference) {
    KELVA_TRY_ASSIGN(PropertyLocation location, host.property_location(object, reference));
    if (location.kind != PropertyLocation::Kind::Host && location.slot >= kTaskSlots)
        return Error(fmt::format("task slot {} out of range", location.slot));
    return location;
}

}  // namespace

Result<ScriptValue> read_place(ProgramInstance& instance, const Place& place, GlobalFlags flags, ScriptHost& host) {
    State& state = instance.state;
    switch (place.kind) {
        case Place::Kind::Flag:
            if (place.index >= flags.size()) return Error("global flag absent");
            return ScriptValue(flags[place.index]);
        case Place::Kind::Local:
            if (place.index >= state.variables.size() || !state.variables[place.index])
                return Error("local variable absent");
            return *state.variables[place.index];
        case Place::Kind::Property: {
            KELVA_TRY_ASSIGN(ObjectRef object, resolve_object(instance, place.object));
            KELVA_TRY_ASSIGN(PropertyLocation location, locate(host, object, place.reference));
            switch (location.kind) {
                case PropertyLocation::Kind::TaskStatus:
                    return ScriptValue(std::int32_t{state.task_status[location.slot]});
                case PropertyLocation::Kind::TaskPause:
                    return ScriptValue(std::int32_t{state.task_pause[location.slot]});
                case PropertyLocation::Kind::TaskTimer:
                    return ScriptValue(std::int32_t{state.task_timer[location.slot]});
                case PropertyLocation::Kind::Host:
                    break;
            }
            return host.read_property(object, place.reference);
        }
    }
    return Error("local variable absent");
}

Status write_place(ProgramInstance& instance, const Place& place, const ScriptValue& value, GlobalFlags flags,
                   ScriptHost& host) {
    State& state = instance.state;
    switch (place.kind) {
        case Place::Kind::Flag: {
            const auto* integer = std::get_if<std::int32_t>(&value);
            if (!integer) return Error(kActorAsInteger);
            if (place.index >= flags.size()) return Error("global flag absent");
            flags[place.index] = *integer;
            return {};
        }
        case Place::Kind::Local:
            if (place.index >= state.variables.size()) return Error("local variable absent");
            state.variables[place.index] = value;
            return {};
        case Place::Kind::Property: {
            KELVA_TRY_ASSIGN(ObjectRef object, resolve_object(instance, place.object));
            KELVA_TRY_ASSIGN(PropertyLocation location, locate(host, object, place.reference));
            const auto* integer = std::get_if<std::int32_t>(&value);
            if (!integer) return Error(kActorAsInteger);
            auto bits = static_cast<std::uint32_t>(*integer);
            switch (location.kind) {
                case PropertyLocation::Kind::TaskStatus:
                    state.task_status[location.slot] = static_cast<std::uint8_t>(bits);
                    return {};
                case PropertyLocation::Kind::TaskPause:
                    state.task_pause[location.slot] = static_cast<std::uint8_t>(bits);
                    return {};
                case PropertyLocation::Kind::TaskTimer:
                    state.task_timer[location.slot] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
                    return {};
                case PropertyLocation::Kind::Host:
                    break;
            }
            return host.write_property(object, place.reference, *integer);
        }
    }
    return Error("local variable absent");
}

namespace {

ScriptOperand operand_of(const ScriptValue& value) {
    if (const auto* actor = std::get_if<ActorReference>(&value)) return *actor;
    return std::get<std::int32_t>(value);
}

Result<ScriptOperand> evaluate_value_call(ProgramInstance& instance, const Value& value, GlobalFlags flags,
                                          ScriptHost& host, const std::vector<std::string>& strings) {
    if (!value.call || value.call->kind != CallKind::Function) return Error("value call is not a function");
    const Call& call = *value.call;
    KELVA_TRY_ASSIGN(ObjectRef target, resolve_object(instance, call.target));
    (void)host.take_actor_result();
    CallContext context = value.kind == Value::Kind::Call ? CallMark::Value : CallMark::ObjectValue;
    KELVA_TRY_ASSIGN(CallResult answer, host.call_native(target, call, strings, context, flags));
    if (answer.has_value == 2) {
        KELVA_TRY_ASSIGN(DispatchResult dispatched, dispatch_native(instance, call, strings, context, host, flags));
        answer = dispatched.result;
    }
    if (auto actor = host.take_actor_result()) return ScriptOperand(*actor);
    if (answer.has_value == 1) return ScriptOperand(static_cast<std::int32_t>(answer.value));
    return Error(fmt::format("native {} has no supported numeric result", call.function));
}

}  // namespace

Result<ScriptOperand> evaluate_value(ProgramInstance& instance, const Value& value, GlobalFlags flags,
                                     ScriptHost& host, const std::vector<std::string>& strings) {
    switch (value.kind) {
        case Value::Kind::Integer:
            return ScriptOperand(value.value);
        case Value::Kind::String:
            return host.string_operand(value.index, strings);
        case Value::Kind::Read: {
            KELVA_TRY_ASSIGN(ScriptValue read, read_place(instance, value.place, flags, host));
            return operand_of(read);
        }
        case Value::Kind::Update: {
            KELVA_TRY_ASSIGN(ScriptValue read, read_place(instance, value.place, flags, host));
            const auto* integer = std::get_if<std::int32_t>(&read);
            if (!integer) return Error(kActorAsInteger);
            std::int32_t updated = kelva_base::wrap::add(*integer, value.delta);
            KELVA_TRY(write_place(instance, value.place, ScriptValue(updated), flags, host));
            return ScriptOperand(updated);
        }
        case Value::Kind::Call:
        case Value::Kind::ObjectCall:
            return evaluate_value_call(instance, value, flags, host, strings);
    }
    return Error("value call is not a function");
}

}  // namespace kelva_vrel
