#pragma once
// Script bytecode of the map files, decoded into typed operations. Decoding starts
// at a script's start position and follows every branch, so only reachable code is
// decoded and every jump is checked to land on an instruction boundary.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "formats/import/vrel_def.hpp"

namespace olvex::import::kvx::script_program {

using Bytes = std::span<const std::uint8_t>;
using ScriptDefinitions = olvex::import::vrel_def::VrelDef;

// An owning pointer with value semantics (deep copy, deep comparison).
template <class T>
class Boxed {
public:
    Boxed() = default;
    explicit Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_.get(); }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Boxed& o) const { return p_ && o.p_ ? *p_ == *o.p_ : p_ == o.p_; }

private:
    std::unique_ptr<T> p_;
};

enum class CallKind : std::uint8_t { Task = 0, Multitask = 1, Function = 2 };

struct Object {
    enum class Kind : std::uint8_t { Me, Player, Camera, Named, Local };
    Kind kind = Kind::Me;
    std::uint32_t string = 0;  // Named: index of the name among the script's strings
    std::uint8_t index = 0;    // Local: local slot
    bool operator==(const Object&) const = default;
};

struct Place {
    enum class Kind : std::uint8_t { Flag, Local, Property };
    Kind kind = Kind::Flag;
    std::uint16_t index = 0;  // Flag (u16) or Local (u8)
    Object object;            // Property
    std::uint16_t reference = 0;
    bool operator==(const Place&) const = default;
};

// The records of a decoded program. The script machine keeps the same records
// (vrel/program.hpp); the two differ only in how a call names its native function,
// here by the name the definition file spells, there by its table number.
template <class Function>
struct BasicCall;

template <class Function>
struct BasicValue {
    enum class Kind : std::uint8_t { Integer, String, Read, Update, Call, ObjectCall };
    Kind kind = Kind::Integer;
    std::int32_t value = 0;           // Integer
    std::uint32_t index = 0;          // String: index into the program's strings
    Place place;                      // Read, Update
    std::int32_t delta = 0;           // Update: +1 or -1
    Boxed<BasicCall<Function>> call;  // Call, ObjectCall
    bool operator==(const BasicValue&) const = default;
};

template <class Function>
struct BasicCall {
    std::uint16_t function_id = 0;  // position in the definition's function list
    CallKind kind = CallKind::Function;
    Object target;
    Function function{};
    std::vector<BasicValue<Function>> arguments;
    bool operator==(const BasicCall&) const = default;
};

template <class Function>
struct BasicFormula {
    BasicValue<Function> first;
    std::vector<std::pair<std::uint8_t, BasicValue<Function>>> rest;  // (operator code 1..9, operand)
    bool operator==(const BasicFormula&) const = default;
};

template <class Function>
struct BasicCondition {
    BasicValue<Function> lhs;
    std::uint8_t comparison = 0;   // 0 "=" .. 5 ">="
    BasicValue<Function> rhs;
    std::uint8_t conjunction = 0;  // 0 last, 1 and, 2 or
    bool operator==(const BasicCondition&) const = default;
};

namespace op {
template <class Function>
struct BasicCallOp { BasicCall<Function> call; bool operator==(const BasicCallOp&) const = default; };
template <class Function>
struct BasicObjectCall { BasicCall<Function> call; bool operator==(const BasicObjectCall&) const = default; };
template <class Function>
struct BasicAssign {
    Place destination;
    BasicFormula<Function> formula;
    bool operator==(const BasicAssign&) const = default;
};
template <class Function>
struct BasicIf {
    std::vector<BasicCondition<Function>> conditions;
    std::uint32_t target = 0;
    bool operator==(const BasicIf&) const = default;
};
struct Increment { Place destination; std::int32_t delta = 0; bool operator==(const Increment&) const = default; };
struct Goto { std::uint32_t target = 0; bool operator==(const Goto&) const = default; };
struct End { std::uint32_t target = 0; bool operator==(const End&) const = default; };
struct Gosub { std::uint32_t target = 0; bool operator==(const Gosub&) const = default; };
struct Return { bool operator==(const Return&) const = default; };
struct Endint { bool operator==(const Endint&) const = default; };
struct Anchor { std::uint8_t value = 0; bool operator==(const Anchor&) const = default; };
struct Yield { bool operator==(const Yield&) const = default; };
struct TaskStop { std::uint32_t label = 0; bool operator==(const TaskStop&) const = default; };
struct TaskPause { std::uint32_t label = 0; bool operator==(const TaskPause&) const = default; };
struct TaskResume { std::uint32_t label = 0; bool operator==(const TaskResume&) const = default; };
struct ScriptRv {
    std::uint8_t expected = 0;
    std::uint32_t target = 0;
    bool save_return = false;
    bool operator==(const ScriptRv&) const = default;
};
struct Unsupported { std::string reason; bool operator==(const Unsupported&) const = default; };
}  // namespace op

// The 17 kinds, in their declared order (the variant index is the kind's number).
template <class Function>
using BasicOperation =
    std::variant<op::BasicCallOp<Function>, op::BasicObjectCall<Function>, op::BasicAssign<Function>, op::Increment,
                 op::BasicIf<Function>, op::Goto, op::End, op::Gosub, op::Return, op::Endint, op::Anchor, op::Yield,
                 op::TaskStop, op::TaskPause, op::TaskResume, op::ScriptRv, op::Unsupported>;

template <class Function>
struct BasicStep {
    std::uint32_t next = 0;  // offset just past the instruction (its own offset when unsupported)
    BasicOperation<Function> operation;
    bool operator==(const BasicStep&) const = default;
};

using Value = BasicValue<std::string>;
using Call = BasicCall<std::string>;
using Formula = BasicFormula<std::string>;
using Condition = BasicCondition<std::string>;
namespace op {
using CallOp = BasicCallOp<std::string>;
using ObjectCall = BasicObjectCall<std::string>;
using Assign = BasicAssign<std::string>;
using If = BasicIf<std::string>;
}  // namespace op
using Operation = BasicOperation<std::string>;
using Step = BasicStep<std::string>;

using Steps = std::map<std::uint32_t, Step>;

// Which operands a value may be and how many bytes follow a variable.
enum class ValueMode : std::uint8_t { ConditionLeft = 0, ConditionRight = 1, Parameter = 2, FormulaOperand = 3 };

// Limit on nested value reads (call arguments, formula operands, conditions).
inline constexpr std::uint32_t kNestingLimit = 128;

struct OperandCursor {
    Bytes code;
    std::size_t limit = 0;  // reads never pass this
    const ScriptDefinitions* definitions = nullptr;
    std::size_t position = 0;
    std::uint32_t depth = 0;

    OperandCursor(Bytes code_bytes, const ScriptDefinitions& defs, std::size_t start = 0)
        : code(code_bytes), limit(code_bytes.size()), definitions(&defs), position(start) {}
};

// Operand readers; each error is a plain message text.
kelva_base::Result<std::uint8_t> read_u8(OperandCursor& c);
kelva_base::Result<std::uint16_t> read_u16(OperandCursor& c);
kelva_base::Result<std::uint32_t> read_u32(OperandCursor& c);
kelva_base::Result<std::uint32_t> read_bytes4(OperandCursor& c);
kelva_base::Result<Object> read_object(OperandCursor& c);
kelva_base::Result<Place> read_place(OperandCursor& c, std::uint8_t variable_opcode);
kelva_base::Result<CallKind> read_call_kind(OperandCursor& c);
kelva_base::Result<Value> read_value(OperandCursor& c, ValueMode mode);
kelva_base::Result<Formula> read_formula(OperandCursor& c);
kelva_base::Result<Call> read_call(OperandCursor& c, Object target, CallKind kind, bool reset_all_action_form);
kelva_base::Result<Call> read_call_arguments(OperandCursor& c, std::uint16_t function_id, std::uint8_t count,
                                             Object target, CallKind kind, bool reset_all_action_form);

// The single instruction at `offset`; errors come as "script instruction {offset}: {text}".
kelva_base::Result<Step> decode_instruction(Bytes code, std::uint32_t offset, const ScriptDefinitions& defs);

// Every instruction reachable from `start`, keyed by offset.
kelva_base::Result<Steps> decode_script(Bytes code, std::uint32_t start, const ScriptDefinitions& defs);

}  // namespace olvex::import::kvx::script_program
