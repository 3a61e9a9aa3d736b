#pragma once
// The compiled form of one actor script as the cache keeps it and the script
// machine runs it: steps keyed by the byte position of their instruction.
//
// Object, Place and CallKind are the decoder's own records (the shapes are one);
// Call differs from the decoder's in holding the native function as its number.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "formats/import/kvx/kvx_script_program.hpp"
#include "vrel/names.hpp"

namespace kelva_vrel {

namespace decoded = olvex::import::kvx::script_program;

using decoded::Boxed;
using CallKind = decoded::CallKind;
using Object = decoded::Object;
using Place = decoded::Place;

struct Call;

struct Value {
    enum class Kind : std::uint8_t { Integer, String, Read, Update, Call, ObjectCall };
    Kind kind = Kind::Integer;
    std::int32_t value = 0;   // Integer
    std::uint32_t index = 0;  // String: index into the program's strings
    Place place;              // Read, Update
    std::int32_t delta = 0;   // Update
    Boxed<Call> call;         // Call, ObjectCall
    bool operator==(const Value&) const = default;
};

struct Call {
    std::uint16_t function_id = 0;  // position in the definition's function list
    CallKind kind = CallKind::Function;
    Object target;
    FunctionId function{};  // the native function run
    std::vector<Value> arguments;
    bool operator==(const Call&) const = default;
};

struct Formula {
    Value first;
    std::vector<std::pair<std::uint8_t, Value>> rest;  // (operator code, operand)
    bool operator==(const Formula&) const = default;
};

struct Condition {
    Value lhs;
    std::uint8_t comparison = 0;
    Value rhs;
    std::uint8_t conjunction = 0;  // 0 last, 1 and, 2 or
    bool operator==(const Condition&) const = default;
};

namespace op {
struct CallOp { Call call; bool operator==(const CallOp&) const = default; };
struct ObjectCall { Call call; bool operator==(const ObjectCall&) const = default; };
struct Assign { Place destination; Formula formula; bool operator==(const Assign&) const = default; };
struct Increment { Place destination; std::int32_t delta = 0; bool operator==(const Increment&) const = default; };
struct If { std::vector<Condition> conditions; std::uint32_t target = 0; bool operator==(const If&) const = default; };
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
using Operation = std::variant<op::CallOp, op::ObjectCall, op::Assign, op::Increment, op::If, op::Goto, op::End,
                               op::Gosub, op::Return, op::Endint, op::Anchor, op::Yield, op::TaskStop,
                               op::TaskPause, op::TaskResume, op::ScriptRv, op::Unsupported>;

// Tag texts in variant order.
std::string_view operation_tag(const Operation& operation);

struct Step {
    std::uint32_t next = 0;
    Operation operation;
    bool operator==(const Step&) const = default;
};

struct Program {
    std::uint32_t version = 0;
    std::uint32_t entry = 0;
    std::vector<std::int32_t> variables;
    std::vector<std::string> strings;
    std::map<std::uint32_t, Step> steps;
    bool operator==(const Program&) const = default;  // deep: values own their calls
};

inline constexpr std::uint32_t kProgramVersion = 4;

}  // namespace kelva_vrel
