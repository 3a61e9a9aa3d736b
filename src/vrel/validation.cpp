#include "vrel/validation.hpp"

#include <fmt/format.h>

#include <vector>

namespace kelva_vrel {

using kelva_base::Error;
using kelva_base::Status;

namespace {

Status check_object(std::size_t variable_count, std::size_t string_count, const Object& object) {
    if (object.kind == Object::Kind::Local && object.index >= variable_count)
        return Error(fmt::format("object local {} absent", object.index));
    if (object.kind == Object::Kind::Named && object.string >= string_count)
        return Error(fmt::format("object string {} absent", object.string));
    return {};
}

Status check_step_exists(const Program& program, std::uint32_t number) {
    if (!program.steps.contains(number)) return Error(fmt::format("target {} is not an instruction", number));
    return {};
}

Status check_operation(const Program& program, const Operation& operation) {
    if (auto* c = std::get_if<op::CallOp>(&operation)) {
        if (c->call.target.kind != Object::Kind::Me) return Error("self call carries an object selector");
        return validate_call(program, c->call);
    }
    if (auto* c = std::get_if<op::ObjectCall>(&operation)) return validate_call(program, c->call);
    if (auto* a = std::get_if<op::Assign>(&operation)) {
        KELVA_TRY(validate_place(program.variables.size(), program.strings.size(), a->destination));
        KELVA_TRY(validate_value(program, a->formula.first));
        for (const auto& [code, value] : a->formula.rest) {
            if (code < 1 || code > 9) return Error(fmt::format("invalid formula operator {}", code));
            KELVA_TRY(validate_value(program, value));
        }
        return {};
    }
    if (auto* i = std::get_if<op::Increment>(&operation)) {
        KELVA_TRY(validate_place(program.variables.size(), program.strings.size(), i->destination));
        if (i->delta != 1 && i->delta != -1) return Error(fmt::format("invalid increment {}", i->delta));
        return {};
    }
    if (auto* f = std::get_if<op::If>(&operation)) {
        if (f->conditions.empty()) return Error("condition list absent");
        for (std::size_t k = 0; k < f->conditions.size(); ++k) {
            const Condition& c = f->conditions[k];
            KELVA_TRY(validate_value(program, c.lhs));
            KELVA_TRY(validate_value(program, c.rhs));
            if (c.comparison > 5) return Error(fmt::format("invalid comparison {}", c.comparison));
            bool last = k + 1 == f->conditions.size();
            bool ok = last ? c.conjunction == 0 : (c.conjunction == 1 || c.conjunction == 2);
            if (!ok) return Error(fmt::format("invalid conjunction {}", c.conjunction));
        }
        return {};
    }
    return {};
}

Status check_continuation(const Program& program, std::uint32_t number, const Step& step) {
    const Operation& operation = step.operation;
    switch (operation.index()) {
        case 4:  // if
            KELVA_TRY(check_step_exists(program, std::get<op::If>(operation).target));
            KELVA_TRY(check_step_exists(program, step.next));
            break;
        case 7:  // gosub
            KELVA_TRY(check_step_exists(program, std::get<op::Gosub>(operation).target));
            KELVA_TRY(check_step_exists(program, step.next));
            break;
        case 15:  // script_rv
            KELVA_TRY(check_step_exists(program, std::get<op::ScriptRv>(operation).target));
            KELVA_TRY(check_step_exists(program, step.next));
            break;
        case 5:  // goto
            KELVA_TRY(check_step_exists(program, std::get<op::Goto>(operation).target));
            break;
        case 6:  // end
            KELVA_TRY(check_step_exists(program, std::get<op::End>(operation).target));
            break;
        case 8:   // return
        case 9:   // endint
        case 16:  // unsupported
            break;
        default:
            KELVA_TRY(check_step_exists(program, step.next));
            break;
    }
    if (!std::holds_alternative<op::Unsupported>(operation) && step.next <= number)
        return Error(fmt::format("invalid continuation {}", step.next));
    return {};
}

bool is_plain_argument(const Value& value) {
    return value.kind == Value::Kind::Integer || value.kind == Value::Kind::String ||
           value.kind == Value::Kind::Read;
}

bool declaration_matches(const Definition& definition, const Call& call) {
    return call.function_id < definition.functions.size() &&
           definition.functions[call.function_id].name == call.function;
}

}  // namespace

Status validate_program(const Program& program) {
    if (program.version != kProgramVersion)
        return Error(fmt::format("unsupported program version {}; re-export the world", program.version));
    KELVA_TRY(check_step_exists(program, program.entry));
    if (program.entry != 0) KELVA_TRY(check_step_exists(program, 0));
    for (const auto& [number, step] : program.steps) {
        Status s = check_operation(program, step.operation);
        if (s.ok()) s = check_continuation(program, number, step);
        if (!s.ok()) return std::move(s).error().context(fmt::format("instruction {}", number));
    }
    return {};
}

Status validate_call(const Program& program, const Call& call) {
    KELVA_TRY(check_object(program.variables.size(), program.strings.size(), call.target));
    for (const Value& argument : call.arguments) {
        if (!is_plain_argument(argument)) return Error("native parameter expression unsupported");
        KELVA_TRY(validate_value(program, argument));
    }
    return {};
}

Status validate_place(std::size_t variable_count, std::size_t string_count, const Place& place) {
    switch (place.kind) {
        case Place::Kind::Flag:
            return {};
        case Place::Kind::Local:
            if (place.index >= variable_count) return Error(fmt::format("local variable {} absent", place.index));
            return {};
        case Place::Kind::Property:
            return check_object(variable_count, string_count, place.object);
    }
    return {};
}

Status validate_value(const Program& program, const Value& value) {
    switch (value.kind) {
        case Value::Kind::Integer:
            return {};
        case Value::Kind::String:
            if (value.index >= program.strings.size())
                return Error(fmt::format("script string {} absent", value.index));
            return {};
        case Value::Kind::Read:
            return validate_place(program.variables.size(), program.strings.size(), value.place);
        case Value::Kind::Update:
            KELVA_TRY(validate_place(program.variables.size(), program.strings.size(), value.place));
            if (value.delta != 1 && value.delta != -1)
                return Error(fmt::format("invalid conditional update {}", value.delta));
            return {};
        case Value::Kind::Call:
        case Value::Kind::ObjectCall:
            // A call value without its call cannot come from a reader; refuse it rather than run it.
            if (!value.call) return Error("value call is not a function");
            if (value.call->kind != CallKind::Function) return Error("value call is not a function");
            return validate_call(program, *value.call);
    }
    return {};
}

Status validate_declarations(const Program& program, const Definition& definition) {
    KELVA_TRY(validate_program(program));
    struct PendingCall {
        const Call* call;
        bool step_call;  // the step's own "call" operation
    };
    std::vector<const Value*> values;
    std::vector<PendingCall> calls;
    std::vector<const Place*> places;
    for (const auto& [number, step] : program.steps) {
        values.clear();
        calls.clear();
        places.clear();
        const Operation& operation = step.operation;
        if (auto* c = std::get_if<op::CallOp>(&operation)) calls.push_back({&c->call, true});
        if (auto* c = std::get_if<op::ObjectCall>(&operation)) calls.push_back({&c->call, false});
        if (auto* a = std::get_if<op::Assign>(&operation)) {
            places.push_back(&a->destination);
            values.push_back(&a->formula.first);
            for (const auto& item : a->formula.rest) values.push_back(&item.second);
        }
        if (auto* i = std::get_if<op::Increment>(&operation)) places.push_back(&i->destination);
        if (auto* f = std::get_if<op::If>(&operation)) {
            for (const Condition& c : f->conditions) {
                values.push_back(&c.lhs);
                values.push_back(&c.rhs);
            }
        }
        while (!values.empty() || !calls.empty()) {
            if (!values.empty()) {
                const Value* v = values.back();
                values.pop_back();
                if ((v->kind == Value::Kind::Call || v->kind == Value::Kind::ObjectCall) && v->call)
                    calls.push_back({&*v->call, false});
                else if (v->kind == Value::Kind::Read || v->kind == Value::Kind::Update)
                    places.push_back(&v->place);
                continue;
            }
            PendingCall pending = calls.back();
            calls.pop_back();
            const Call& call = *pending.call;
            bool agrees = false;
            if (declaration_matches(definition, call)) {
                std::uint8_t declared = definition.functions[call.function_id].param_count;
                std::size_t count = call.arguments.size();
                agrees = count == declared || (raw(call.function) == 255 && count == 2);
                if (!agrees && declared == 0 && pending.step_call && call.target.kind == Object::Kind::Me &&
                    call.kind == CallKind::Task && raw(call.function) == 135 && count == 2)
                    agrees = call.arguments[0].kind == Value::Kind::Integer &&
                             call.arguments[1].kind == Value::Kind::Integer;
            }
            if (!agrees)
                return Error(fmt::format("instruction {}: function {} declaration mismatch for index {}", number,
                                         call.function, call.function_id));
            for (const Value& argument : call.arguments) values.push_back(&argument);
        }
        for (const Place* place : places) {
            if (place->kind == Place::Kind::Flag && place->index >= definition.flags.size())
                return Error(fmt::format("instruction {}: global flag {} absent", number, place->index));
            if (place->kind == Place::Kind::Property && place->reference >= definition.references.size())
                return Error(fmt::format("instruction {}: reference {} absent", number, place->reference));
        }
    }
    return {};
}

Status validate_native_hook(const Program& program, const Call& hook, const Definition& definition) {
    if (hook.target.kind != Object::Kind::Me || hook.kind != CallKind::Function)
        return Error("native hook must directly call a function on its actor");
    KELVA_TRY(validate_call(program, hook));
    if (!declaration_matches(definition, hook) ||
        definition.functions[hook.function_id].param_count != hook.arguments.size())
        return Error(fmt::format("native hook function {} declaration mismatch for index {}", hook.function,
                                 hook.function_id));
    if (definition.functions[hook.function_id].param_count > 8) return Error("native hook exceeds eight parameters");
    for (const Value& argument : hook.arguments) {
        if (argument.kind != Value::Kind::Read) continue;
        const Place& place = argument.place;
        if (place.kind == Place::Kind::Flag && place.index >= definition.flags.size())
            return Error(fmt::format("native hook global flag {} absent", place.index));
        if (place.kind == Place::Kind::Property && place.reference >= definition.references.size())
            return Error(fmt::format("native hook reference {} absent", place.reference));
    }
    return {};
}

}  // namespace kelva_vrel
