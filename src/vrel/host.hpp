#pragma once
// Everything the script machine needs of the world goes through ScriptHost.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "vrel/instance.hpp"

namespace kelva_vrel {

// Why a native call is made, when it is not a task call of a thread.
enum class CallMark : std::uint8_t { StatementFunction, Value, ObjectValue, NativeHook };

using CallContext = std::variant<TaskSource, CallMark>;

struct CallResult {
    std::uint8_t has_value = 0;  // 0 none, 1 `value`, 2 run it in the calling instance
    std::uint32_t value = 0;
    bool operator==(const CallResult&) const = default;
};

struct NativeOutcome {
    enum class Code : std::uint8_t { Value = 0, NoValue = 1, Pending = 2, ClearOwnTasks = 3, Completed = 4 };
    Code code = Code::NoValue;
    std::uint32_t value = 0;  // Value, ClearOwnTasks
    std::uint64_t token = 0;  // Pending
};

struct TaskContext {
    std::optional<std::uint32_t> elapsed;
    std::uint32_t active = 0;
    std::uint32_t blocking = 0;
    bool operator==(const TaskContext&) const = default;
};

struct PropertyLocation {
    enum class Kind : std::uint8_t { Host, TaskStatus, TaskPause, TaskTimer };
    Kind kind = Kind::Host;
    std::uint8_t slot = 0;  // task array entries: 0 to 5
};

using GlobalFlags = std::span<std::int32_t>;
using Operands = std::span<const ScriptOperand>;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    virtual kelva_base::Result<NativeOutcome> run_native(const ObjectRef& target, CallKind kind, FunctionId function,
                                                         Operands operands, const TaskContext& context,
                                                         GlobalFlags flags) = 0;
    // True when the task has finished and its slot is to be freed.
    virtual kelva_base::Result<bool> step_task(std::uint64_t token, Operands operands, const TaskContext& context,
                                               GlobalFlags flags) = 0;
    virtual void bind_program(std::uint32_t origin, const SharedProgram& program) = 0;
    virtual std::optional<ActorReference> take_actor_result() = 0;
    virtual kelva_base::Result<ScriptOperand> string_operand(std::uint32_t index,
                                                             const std::vector<std::string>& strings) = 0;
    virtual void begin_call(const CallContext& context) = 0;
    virtual void load_task_slot(std::uint8_t slot, bool scaled, std::uint32_t counter) = 0;
    virtual void store_task_slot(std::uint8_t slot, std::uint8_t& script_return) = 0;
    virtual kelva_base::Result<CallResult> call_native(const ObjectRef& target, const Call& call,
                                                       const std::vector<std::string>& strings,
                                                       const CallContext& context, GlobalFlags flags) = 0;
    virtual kelva_base::Result<Call> foreign_call(std::uint32_t origin, std::uint32_t step) = 0;
    virtual kelva_base::Status cancel_task(std::uint64_t token) = 0;
    virtual kelva_base::Result<ScriptValue> read_property(const ObjectRef& object, std::uint16_t reference) = 0;
    virtual kelva_base::Result<PropertyLocation> property_location(const ObjectRef& object,
                                                                   std::uint16_t reference) = 0;
    // Not used by the machine; hosts build read_property on it.
    virtual kelva_base::Result<std::int32_t> read_property_integer(const ObjectRef& object,
                                                                   std::uint16_t reference) = 0;
    virtual kelva_base::Status write_property(const ObjectRef& object, std::uint16_t reference,
                                              std::int32_t value) = 0;
    virtual kelva_base::Status end_script(ScriptThread thread) = 0;
};

}  // namespace kelva_vrel
