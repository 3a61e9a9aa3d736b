// The script machine end to end: bytes become a program (any of the 17
// operations) and a definition; the checks run; a valid program becomes an
// instance that runs its stages under a host whose answers come from the same
// bytes; then it is captured and restored. Nothing may crash, no run may take
// more steps than its budget, and a machine that ran must capture and restore
// to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "vrel/interpreter.hpp"
#include "vrel/snapshot.hpp"
#include "vrel/tasks.hpp"
#include "vrel/validation.hpp"

using namespace kelva_vrel;

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }
    std::int32_t i32() {
        static const std::int32_t edges[] = {0, 1, -1, 2, 31, 32, 33, INT32_MIN, INT32_MAX, 7, -8};
        std::uint8_t pick = u8();
        return pick < 200 ? edges[pick % std::size(edges)] : static_cast<std::int32_t>(u32());
    }
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

Object object(Bytes& b) {
    Object o;
    o.kind = static_cast<Object::Kind>(b.u8() % 5);
    o.string = b.u8() % 4;
    o.index = b.u8() % 5;
    return o;
}

Place place(Bytes& b) {
    Place p;
    p.kind = static_cast<Place::Kind>(b.u8() % 3);
    p.index = b.u8() % 5;
    if (p.kind == Place::Kind::Property) p.object = object(b);
    p.reference = b.u8() % 6;
    return p;
}

Call call(Bytes& b, int depth);

Value value(Bytes& b, int depth) {
    Value v;
    v.kind = static_cast<Value::Kind>(b.u8() % (depth > 1 ? 4 : 6));
    switch (v.kind) {
        case Value::Kind::Integer: v.value = b.i32(); break;
        case Value::Kind::String: v.index = b.u8() % 4; break;
        case Value::Kind::Read: v.place = place(b); break;
        case Value::Kind::Update:
            v.place = place(b);
            v.delta = (b.u8() % 8) ? ((b.u8() & 1) ? 1 : -1) : 2;
            break;
        default: v.call = Boxed<Call>(call(b, depth + 1)); break;
    }
    return v;
}

Call call(Bytes& b, int depth) {
    Call c;
    c.function_id = b.u8() % 6;
    std::uint8_t kind = b.u8();
    c.kind = static_cast<CallKind>(kind % 3);
    c.target = (kind & 0x80) ? object(b) : Object{};
    c.function = FunctionId{static_cast<std::uint16_t>(b.u16() % kFunctionCount)};
    for (std::uint8_t n = b.u8() % 4; n > 0; --n) c.arguments.push_back(value(b, depth));
    return c;
}

Operation operation(Bytes& b, const std::vector<std::uint32_t>& numbers) {
    auto target = [&] { return numbers[b.u8() % numbers.size()]; };
    switch (b.u8() % 17) {
        case 0: return op::CallOp{call(b, 0)};
        case 1: return op::ObjectCall{call(b, 0)};
        case 2: {
            op::Assign a{place(b), Formula{value(b, 0), {}}};
            for (std::uint8_t n = b.u8() % 4; n > 0; --n) a.formula.rest.emplace_back(b.u8() % 11, value(b, 0));
            return a;
        }
        case 3: return op::Increment{place(b), (b.u8() & 1) ? 1 : -1};
        case 4: {
            op::If i{{}, target()};
            std::uint8_t n = 1 + b.u8() % 3;
            for (std::uint8_t k = 0; k < n; ++k)
                i.conditions.push_back(Condition{value(b, 0), static_cast<std::uint8_t>(b.u8() % 7), value(b, 0),
                                                 static_cast<std::uint8_t>(k + 1 == n ? 0 : 1 + b.u8() % 2)});
            return i;
        }
        case 5: return op::Goto{target()};
        case 6: return op::End{target()};
        case 7: return op::Gosub{target()};
        case 8: return op::Return{};
        case 9: return op::Endint{};
        case 10: return op::Anchor{b.u8()};
        case 11: return op::Yield{};
        case 12: return op::TaskStop{b.u8() % 40u};
        case 13: return op::TaskPause{b.u8() % 40u};
        case 14: return op::TaskResume{b.u8() % 40u};
        case 15: return op::ScriptRv{static_cast<std::uint8_t>(b.u8() % 3), target(), (b.u8() & 1) != 0};
        default: return op::Unsupported{"opcode unsupported"};
    }
}

Program make_program(Bytes& b) {
    Program p;
    p.version = (b.u8() % 16) ? kProgramVersion : 3;
    for (std::uint8_t n = b.u8() % 5; n > 0; --n) p.variables.push_back(b.i32());
    for (std::uint8_t n = b.u8() % 4; n > 0; --n) p.strings.push_back(std::string(b.u8() % 3, 'n'));
    std::vector<std::uint32_t> numbers{0};
    for (std::uint8_t n = b.u8() % 12; n > 0; --n) numbers.push_back(numbers.back() + 1 + b.u8() % 4);
    numbers.push_back(numbers.back() + 1);  // a last step for the continuations to land on
    p.entry = numbers[b.u8() % numbers.size()];
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::uint32_t next = i + 1 < numbers.size() ? numbers[i + 1] : numbers[i] + 1;
        if (b.u8() % 16 == 0) next = numbers[b.u8() % numbers.size()];
        p.steps[numbers[i]] = Step{next, operation(b, numbers)};
    }
    return p;
}

Definition make_definition(Bytes& b) {
    Definition d;
    for (std::uint8_t n = b.u8() % 7; n > 0; --n)
        d.functions.push_back({FunctionId{static_cast<std::uint16_t>(b.u16() % kFunctionCount)},
                               static_cast<std::uint8_t>(b.u8() % 10), CallKind::Function});
    d.flags.resize(b.u8() % 5);
    for (std::uint8_t n = b.u8() % 7; n > 0; --n) d.references.push_back(ReferenceId{static_cast<std::uint8_t>(n)});
    return d;
}

// Every answer comes from the input; when the bytes run out the answers are the plainest.
class ByteHost : public ScriptHost {
public:
    explicit ByteHost(Bytes& b) : b_(b) {}

    kelva_base::Result<NativeOutcome> run_native(const ObjectRef&, CallKind, FunctionId, Operands, const TaskContext&,
                                                 GlobalFlags) override {
        std::uint8_t pick = b_.u8();
        if (pick % 11 == 10) return kelva_base::Error("native refused");
        return NativeOutcome{static_cast<NativeOutcome::Code>(pick % 5), b_.u8(), static_cast<std::uint64_t>(b_.u8() % 8)};
    }
    kelva_base::Result<bool> step_task(std::uint64_t, Operands, const TaskContext&, GlobalFlags) override {
        std::uint8_t pick = b_.u8();
        if (pick % 7 == 6) return kelva_base::Error("task refused");
        return (pick & 1) != 0;
    }
    void bind_program(std::uint32_t, const SharedProgram&) override {}
    std::optional<ActorReference> take_actor_result() override {
        if (b_.u8() % 5 == 4) return ActorReference{b_.u8(), b_.u8()};
        return std::nullopt;
    }
    kelva_base::Result<ScriptOperand> string_operand(std::uint32_t i, const std::vector<std::string>& s) override {
        if (i >= s.size()) return kelva_base::Error("string absent");
        return ScriptOperand(s[i]);
    }
    void begin_call(const CallContext&) override {}
    void load_task_slot(std::uint8_t, bool, std::uint32_t) override {}
    void store_task_slot(std::uint8_t, std::uint8_t& script_return) override { script_return = b_.u8() % 3; }
    kelva_base::Result<CallResult> call_native(const ObjectRef&, const Call&, const std::vector<std::string>&,
                                               const CallContext&, GlobalFlags) override {
        std::uint8_t pick = b_.u8();
        if (pick % 13 == 12) return kelva_base::Error("call refused");
        return CallResult{static_cast<std::uint8_t>(b_.empty() ? 2 : 2 - pick % 3), b_.u8()};
    }
    kelva_base::Result<Call> foreign_call(std::uint32_t, std::uint32_t) override { return kelva_base::Error("none"); }
    kelva_base::Status cancel_task(std::uint64_t) override {
        if (b_.u8() % 9 == 8) return kelva_base::Error("cancel refused");
        return {};
    }
    kelva_base::Result<ScriptValue> read_property(const ObjectRef&, std::uint16_t) override {
        std::uint8_t pick = b_.u8();
        if (pick % 9 == 8) return kelva_base::Error("property refused");
        if (pick % 9 == 7) return ScriptValue(ActorReference{1, pick});
        return ScriptValue(b_.i32());
    }
    kelva_base::Result<PropertyLocation> property_location(const ObjectRef&, std::uint16_t) override {
        std::uint8_t pick = b_.u8();
        return PropertyLocation{static_cast<PropertyLocation::Kind>(pick % 4), static_cast<std::uint8_t>(b_.u8() % 7)};
    }
    kelva_base::Result<std::int32_t> read_property_integer(const ObjectRef&, std::uint16_t) override { return 0; }
    kelva_base::Status write_property(const ObjectRef&, std::uint16_t, std::int32_t) override {
        if (b_.u8() % 9 == 8) return kelva_base::Error("write refused");
        return {};
    }
    kelva_base::Status end_script(ScriptThread) override { return {}; }

private:
    Bytes& b_;
};

void check(bool holds, const char* what, const std::string& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes b(data, size);
    Program program = make_program(b);
    const Definition definition = make_definition(b);
    const Call hook = call(b, 0);
    const bool valid = validate_program(program).ok();
    (void)validate_declarations(program, definition);
    (void)validate_native_hook(program, hook, definition);
    if (!valid) return 0;

    const std::uint32_t origin = (b.u8() % 8 == 0) ? 0xFFFFFFF0u : b.u8();
    SharedProgram shared = share_program(program);
    auto made = create_instance(shared, origin, program.variables, "fuzz");
    check(made.ok(), "a valid program makes an instance");
    ProgramInstance instance = std::move(made).value();
    ByteHost host(b);
    std::vector<std::int32_t> flags(b.u8() % 4, 0);
    for (int frame = 0; frame < 4 && !instance.state.failure; ++frame) {
        const std::uint32_t budget = b.u8();
        const std::uint32_t scale = b.u8() * 4u;
        instance.executed_steps = 0;  // what this frame runs, not an earlier one
        switch (b.u8() % 4) {
            case 0: (void)run_script_step(instance, host, flags, scale, budget, frame == 0); break;
            case 1: (void)run_task_stage(instance, host, flags, scale); break;
            case 2: (void)run_thread_after_tasks(instance, ScriptThread::Main, host, flags, budget); break;
            default: (void)call_native_hook(instance, hook, host, flags); break;
        }
        check(instance.executed_steps <= budget, "steps within the budget");
            }

    const LivePrograms live{{origin, shared}};
    auto snapshot = capture_vm(instance, live);
    check(snapshot.ok(), "capture", snapshot.ok() ? "" : snapshot.error().chained());
    TokenBindings identity;
    for (const auto& task : instance.state.tasks)
        if (task) identity[task->token] = task->token;
    auto restored = restore_vm(origin, *snapshot, live, identity, instance.name);
    check(restored.ok(), "restore", restored.ok() ? "" : restored.error().chained());
    check(restored->state == instance.state, "restored state");
    return 0;
}
