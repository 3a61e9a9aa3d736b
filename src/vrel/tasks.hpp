#pragma once
// Native calls and the six task slots that tie running native tasks to the
// call steps that started them.
#include <optional>

#include "vrel/host.hpp"

namespace kelva_vrel {

// A call's answer, plus whether the calling thread stops (a blocking task began here).
struct DispatchResult {
    CallResult result;
    bool yield = false;
};

kelva_base::Result<DispatchResult> execute_call(ProgramInstance& instance, const Call& call,
                                                const CallContext& context, ScriptHost& host, GlobalFlags flags);
kelva_base::Result<DispatchResult> dispatch_native(ProgramInstance& instance, const Call& call,
                                                   const std::vector<std::string>& strings,
                                                   const CallContext& context, ScriptHost& host, GlobalFlags flags);
// Evaluated last to first (a later argument's failure wins); returned in argument order.
kelva_base::Result<std::vector<ScriptOperand>> evaluate_arguments(const std::vector<Value>& arguments,
                                                                  ProgramInstance& instance, GlobalFlags flags,
                                                                  ScriptHost& host,
                                                                  const std::vector<std::string>& strings);
kelva_base::Status advance_tasks(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags, bool scaled,
                                 std::uint32_t frame_scale);
kelva_base::Status clear_all_tasks(ProgramInstance& instance, ScriptHost& host);
kelva_base::Result<CallResult> call_native_hook(ProgramInstance& instance, const Call& call, ScriptHost& host,
                                                GlobalFlags flags);
kelva_base::Result<CallResult> route_native_call(ProgramInstance& instance, const Call& call,
                                                 const std::vector<std::string>& strings,
                                                 const CallContext& context, ScriptHost& host, GlobalFlags flags);

bool has_active_task_slot(const ProgramInstance& instance);
std::optional<std::uint64_t> blocking_task_token(const ProgramInstance& instance, ScriptThread thread);

}  // namespace kelva_vrel
