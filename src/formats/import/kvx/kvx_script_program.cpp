#include "formats/import/kvx/kvx_script_program.hpp"

#include <limits>
#include <set>

#include "base/bytes.hpp"
#include "formats/import/ini_text.hpp"

namespace olvex::import::kvx::script_program {

using kelva_base::Error;
using kelva_base::Result;

namespace {

Error fail(std::string message) { return Error(std::move(message)); }

// Checks that `width` bytes at the position lie within the limit; the position is left alone.
Result<std::size_t> reserve(OperandCursor& c, std::size_t width) {
    if (c.position > std::numeric_limits<std::size_t>::max() - width) return fail("operand offset overflow");
    if (c.position + width > c.limit) return fail("truncated operand at " + std::to_string(c.position));
    const std::size_t at = c.position;
    c.position += width;
    return at;
}

Result<bool> skip(OperandCursor& c, std::size_t width) {
    KELVA_TRY(reserve(c, width));
    return true;
}

// One nested value read, guarded by the nesting limit.
Result<Value> nested_value(OperandCursor& c, ValueMode mode) {
    if (c.depth >= kNestingLimit) return fail("expression nesting limit exceeded");
    ++c.depth;
    auto v = read_value(c, mode);
    --c.depth;
    return v;
}

Value call_value(Value::Kind kind, Call call) {
    Value v;
    v.kind = kind;
    v.call = Boxed<Call>(std::move(call));
    return v;
}

Value integer_value(std::int32_t value) {
    Value v;
    v.kind = Value::Kind::Integer;
    v.value = value;
    return v;
}

Result<std::uint32_t> read_target(OperandCursor& c) { return read_u32(c); }

Result<Operation> decode_operation(OperandCursor& c, std::uint8_t opcode, std::size_t offset) {
    switch (opcode) {
        case 0:
        case 1:
        case 2: {
            KELVA_TRY_ASSIGN(Call call, read_call(c, Object{}, static_cast<CallKind>(opcode), true));
            return Operation(op::CallOp{std::move(call)});
        }
        case 3: {
            op::If result;
            while (true) {
                Condition cond;
                KELVA_TRY_ASSIGN(cond.lhs, nested_value(c, ValueMode::ConditionLeft));
                KELVA_TRY_ASSIGN(cond.comparison, read_u8(c));
                if (cond.comparison > 5) return fail("invalid comparison " + std::to_string(cond.comparison));
                KELVA_TRY_ASSIGN(cond.rhs, nested_value(c, ValueMode::ConditionRight));
                KELVA_TRY_ASSIGN(cond.conjunction, read_u8(c));
                if (cond.conjunction > 2) return fail("invalid conjunction " + std::to_string(cond.conjunction));
                const bool last = cond.conjunction == 0;
                result.conditions.push_back(std::move(cond));
                if (last) break;
            }
            KELVA_TRY_ASSIGN(result.target, read_target(c));
            return Operation(std::move(result));
        }
        case 4: {
            KELVA_TRY_ASSIGN(std::uint32_t t, read_target(c));
            return Operation(op::Goto{t});
        }
        case 5: {
            KELVA_TRY_ASSIGN(std::uint32_t t, read_target(c));
            return Operation(op::End{t});
        }
        case 6:
        case 10:
        case 20: {
            op::Assign a;
            KELVA_TRY_ASSIGN(a.destination, read_place(c, opcode));
            KELVA_TRY_ASSIGN(a.formula, read_formula(c));
            return Operation(std::move(a));
        }
        case 15:
        case 16: {
            op::Increment inc;
            inc.destination.kind = Place::Kind::Property;
            KELVA_TRY_ASSIGN(inc.destination.object, read_object(c));
            KELVA_TRY_ASSIGN(inc.destination.reference, read_u16(c));
            inc.delta = opcode == 15 ? 1 : -1;
            return Operation(std::move(inc));
        }
        case 17: {
            KELVA_TRY_ASSIGN(std::uint32_t t, read_target(c));
            return Operation(op::Gosub{t});
        }
        case 18: return Operation(op::Return{});
        case 19: return Operation(op::Endint{});
        case 23: {
            KELVA_TRY_ASSIGN(std::uint8_t v, read_u8(c));
            return Operation(op::Anchor{v});
        }
        case 24: return Operation(op::Yield{});
        case 25:
        case 26: {
            KELVA_TRY_ASSIGN(Object target, read_object(c));
            KELVA_TRY_ASSIGN(CallKind kind, read_call_kind(c));
            KELVA_TRY_ASSIGN(Call call, read_call(c, target, kind, false));
            return Operation(op::ObjectCall{std::move(call)});
        }
        case 27: {
            KELVA_TRY_ASSIGN(std::uint32_t l, read_u32(c));
            return Operation(op::TaskStop{l});
        }
        case 28: {
            KELVA_TRY_ASSIGN(std::uint32_t l, read_u32(c));
            return Operation(op::TaskPause{l});
        }
        case 29: {
            KELVA_TRY_ASSIGN(std::uint32_t l, read_u32(c));
            return Operation(op::TaskResume{l});
        }
        case 30: {
            op::ScriptRv rv;
            KELVA_TRY_ASSIGN(rv.expected, read_u8(c));
            const std::size_t p = c.position;  // offset + 2
            if (p > std::size_t(std::numeric_limits<std::uint32_t>::max()) - 5)
                return fail("ScriptRV continuation exceeds u32");
            if (p >= c.code.size() || p >= c.limit) return fail("truncated ScriptRV body");
            const std::uint8_t body = c.code[p];
            if (body == 18) KELVA_TRY(read_bytes4(c));
            rv.target = static_cast<std::uint32_t>(p + 5);
            rv.save_return = body == 17;
            return Operation(rv);
        }
        default: break;
    }
    (void)offset;
    return fail("unsupported opcode " + std::to_string(opcode));
}

}  // namespace

Result<std::uint8_t> read_u8(OperandCursor& c) {
    KELVA_TRY_ASSIGN(std::size_t at, reserve(c, 1));
    return c.code[at];
}

Result<std::uint16_t> read_u16(OperandCursor& c) {
    KELVA_TRY_ASSIGN(std::size_t at, reserve(c, 2));
    return kelva_base::load_u16le(c.code.data() + at);
}

Result<std::uint32_t> read_u32(OperandCursor& c) {
    KELVA_TRY_ASSIGN(std::size_t at, reserve(c, 4));
    return kelva_base::load_u32le(c.code.data() + at);
}

Result<std::uint32_t> read_bytes4(OperandCursor& c) { return read_u32(c); }

Result<Object> read_object(OperandCursor& c) {
    KELVA_TRY_ASSIGN(std::uint8_t code, read_u8(c));
    KELVA_TRY_ASSIGN(std::uint8_t data, read_u8(c));
    Object o;
    switch (code) {
        case 0: o.kind = Object::Kind::Me; break;
        case 1: o.kind = Object::Kind::Player; break;
        case 2: o.kind = Object::Kind::Camera; break;
        case 4:
            o.kind = Object::Kind::Named;
            o.string = data;
            break;
        case 10:
            o.kind = Object::Kind::Local;
            o.index = data;
            break;
        default: return fail("unsupported object kind " + std::to_string(code));
    }
    return o;
}

Result<Place> read_place(OperandCursor& c, std::uint8_t variable_opcode) {
    Place p;
    switch (variable_opcode) {
        case 6: {
            p.kind = Place::Kind::Flag;
            KELVA_TRY_ASSIGN(p.index, read_u16(c));
            return p;
        }
        case 10: {
            p.kind = Place::Kind::Local;
            KELVA_TRY_ASSIGN(p.index, read_u8(c));
            return p;
        }
        case 20: {
            p.kind = Place::Kind::Property;
            KELVA_TRY_ASSIGN(p.object, read_object(c));
            KELVA_TRY_ASSIGN(p.reference, read_u16(c));
            return p;
        }
        default: break;
    }
    return fail("unsupported value opcode " + std::to_string(variable_opcode));
}

Result<CallKind> read_call_kind(OperandCursor& c) {
    KELVA_TRY_ASSIGN(std::uint8_t k, read_u8(c));
    if (k > 2) return fail("unsupported call kind " + std::to_string(k));
    return static_cast<CallKind>(k);
}

Result<Value> read_value(OperandCursor& c, ValueMode mode) {
    KELVA_TRY_ASSIGN(std::uint8_t opcode, read_u8(c));
    const bool condition = mode == ValueMode::ConditionLeft || mode == ValueMode::ConditionRight;
    switch (opcode) {
        case 2: {
            if (mode == ValueMode::Parameter) return fail("unsupported native call in parameter mode");
            KELVA_TRY_ASSIGN(Call call, read_call(c, Object{}, CallKind::Function, false));
            return call_value(Value::Kind::Call, std::move(call));
        }
        case 25:
        case 26: {
            if (mode == ValueMode::Parameter) return fail("unsupported native call in parameter mode");
            KELVA_TRY_ASSIGN(Object target, read_object(c));
            KELVA_TRY_ASSIGN(Call call, read_call(c, target, CallKind::Function, false));
            return call_value(Value::Kind::ObjectCall, std::move(call));
        }
        case 6:
        case 10:
        case 20: {
            Value v;
            v.kind = Value::Kind::Read;
            KELVA_TRY_ASSIGN(v.place, read_place(c, opcode));
            if (condition) {
                KELVA_TRY_ASSIGN(std::uint8_t update, read_u8(c));
                if (update == 10 || update == 11) {
                    v.kind = Value::Kind::Update;
                    v.delta = update == 10 ? 1 : -1;
                } else if (update != 0) {
                    return fail("unsupported conditional update " + std::to_string(update));
                }
            } else if (mode == ValueMode::Parameter) {
                // Parameter operands are always five bytes wide.
                if (opcode == 6) KELVA_TRY(skip(c, 2));
                if (opcode == 10) KELVA_TRY(skip(c, 3));
            }
            return v;
        }
        case 7: {
            KELVA_TRY_ASSIGN(std::uint32_t raw, read_u32(c));
            return integer_value(static_cast<std::int32_t>(raw));
        }
        case 22: {
            KELVA_TRY_ASSIGN(std::uint32_t raw, read_u32(c));
            if (mode == ValueMode::Parameter) raw &= 0xFFFFu;
            return integer_value(static_cast<std::int32_t>(raw));
        }
        case 21: {
            KELVA_TRY_ASSIGN(std::uint32_t raw, read_u32(c));
            if (mode == ValueMode::Parameter) raw &= 0xFFu;
            Value v;
            v.kind = Value::Kind::String;
            v.index = raw;
            return v;
        }
        default: break;
    }
    return fail("unsupported value opcode " + std::to_string(opcode));
}

Result<Formula> read_formula(OperandCursor& c) {
    Formula f;
    KELVA_TRY_ASSIGN(f.first, nested_value(c, ValueMode::FormulaOperand));
    while (true) {
        KELVA_TRY_ASSIGN(std::uint8_t op, read_u8(c));
        if (op == 0) break;
        if (op > 9) return fail("invalid formula operator " + std::to_string(op));
        KELVA_TRY_ASSIGN(Value v, nested_value(c, ValueMode::FormulaOperand));
        f.rest.emplace_back(op, std::move(v));
    }
    return f;
}

Result<Call> read_call(OperandCursor& c, Object target, CallKind kind, bool reset_all_action_form) {
    KELVA_TRY_ASSIGN(std::uint16_t id, read_u16(c));
    std::uint8_t count = 0;
    if (id != 0) {
        KELVA_TRY_ASSIGN(count, read_u8(c));
    }
    return read_call_arguments(c, id, count, target, kind, reset_all_action_form);
}

Result<Call> read_call_arguments(OperandCursor& c, std::uint16_t function_id, std::uint8_t count, Object target,
                                 CallKind kind, bool reset_all_action_form) {
    const auto& functions = c.definitions->functions;
    if (function_id >= functions.size()) return fail("VREL386.DEF function " + std::to_string(function_id) + " absent");
    const auto& def = functions[function_id];
    const bool form = reset_all_action_form && target.kind == Object::Kind::Me && kind == CallKind::Task &&
                      ini_text::equals_ascii_nocase(def.name, "ResetAllAction") && def.parameter_count == 0;
    const bool extras = form && count == 2;
    const bool count_ok = form ? (count == 0 || count == 2) : count == def.parameter_count;
    if (!count_ok) {
        return fail("function " + def.name + " requires " + std::to_string(def.parameter_count) + " arguments, found " +
                    std::to_string(count));
    }
    Call call;
    call.arguments.reserve(count);
    for (std::uint8_t i = 0; i < count; ++i) {
        KELVA_TRY_ASSIGN(Value v, nested_value(c, ValueMode::Parameter));
        call.arguments.push_back(std::move(v));
    }
    if (extras) {
        for (const Value& v : call.arguments) {
            if (v.kind != Value::Kind::Integer)
                return fail("ResetAllAction extra operands require evidenced numeric literals");
        }
    }
    call.function = def.name;
    call.target = target;
    call.function_id = function_id;
    call.kind = kind;
    return call;
}

Result<Step> decode_instruction(Bytes code, std::uint32_t offset, const ScriptDefinitions& defs) {
    OperandCursor c(code, defs, offset);
    auto prefixed = [offset](const std::string& text) {
        return fail("script instruction " + std::to_string(offset) + ": " + text);
    };
    auto opcode = read_u8(c);
    if (!opcode.ok()) return prefixed(opcode.error().message());
    auto operation = decode_operation(c, *opcode, offset);
    if (!operation.ok()) return prefixed(operation.error().message());
    if (c.position > std::numeric_limits<std::uint32_t>::max()) return prefixed("continuation exceeds u32");
    return Step{static_cast<std::uint32_t>(c.position), std::move(operation).value()};
}

Result<Steps> decode_script(Bytes code, std::uint32_t start, const ScriptDefinitions& defs) {
    std::set<std::uint32_t> pending{start};
    Steps steps;
    while (!pending.empty()) {
        const std::uint32_t x = *pending.begin();
        pending.erase(pending.begin());
        if (steps.count(x)) continue;
        auto prefix = [x] { return "script instruction " + std::to_string(x) + ": "; };
        if (x >= code.size()) return fail(prefix() + "target outside script");
        auto after = steps.lower_bound(x);
        if (after != steps.begin()) {
            auto before = std::prev(after);
            if (before->second.next > x) return fail(prefix() + "target inside instruction " + std::to_string(before->first));
        }
        auto decoded = decode_instruction(code, x, defs);
        Step step;
        if (decoded.ok()) {
            step = std::move(decoded).value();
        } else {
            const std::string& text = decoded.error().message();
            if (text.find(": unsupported ") == std::string::npos) return std::move(decoded).error();
            step = Step{x, op::Unsupported{text}};
        }
        if (after != steps.end() && after->first < step.next)
            return fail(prefix() + "overlaps instruction " + std::to_string(after->first));
        std::visit(
            [&](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, op::If> || std::is_same_v<T, op::Gosub> ||
                              std::is_same_v<T, op::ScriptRv>) {
                    pending.insert(o.target);
                    pending.insert(step.next);
                } else if constexpr (std::is_same_v<T, op::Goto> || std::is_same_v<T, op::End>) {
                    pending.insert(o.target);
                } else if constexpr (std::is_same_v<T, op::Return> || std::is_same_v<T, op::Endint> ||
                                     std::is_same_v<T, op::Unsupported>) {
                } else {
                    pending.insert(step.next);
                }
            },
            step.operation);
        steps.emplace(x, std::move(step));
    }
    return steps;
}

}  // namespace olvex::import::kvx::script_program
