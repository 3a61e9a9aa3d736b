#pragma once
// Creating an actor's machine and the entry points that run it each frame.
#include "vrel/host.hpp"

namespace kelva_vrel {

// The budget the game's script passes use.
inline constexpr std::uint32_t kStepBudget = 100000;

kelva_base::Result<ProgramInstance> create_instance(SharedProgram program, std::uint32_t origin,
                                                    const std::vector<std::int32_t>& variables, std::string name);

kelva_base::Status run_thread(ProgramInstance& instance, ScriptThread thread, ScriptHost& host, GlobalFlags flags,
                              std::uint32_t budget);
kelva_base::Status run_interrupt(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags,
                                 std::uint32_t budget);
kelva_base::Status run_interrupt_stage(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags,
                                       std::uint32_t budget);
// frame_scale: 256 is normal speed.
kelva_base::Status run_script_step(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags,
                                   std::uint32_t frame_scale, std::uint32_t budget, bool entry_pass);
kelva_base::Status run_task_stage(ProgramInstance& instance, ScriptHost& host, GlobalFlags flags,
                                  std::uint32_t frame_scale);
kelva_base::Status run_thread_after_tasks(ProgramInstance& instance, ScriptThread thread, ScriptHost& host,
                                          GlobalFlags flags, std::uint32_t budget);

// Runs one thread until it stops, fails or spends its budget of steps.
kelva_base::Status execute_thread(ProgramInstance& instance, ScriptThread thread, ScriptHost& host,
                                  GlobalFlags flags, std::uint32_t budget);

}  // namespace kelva_vrel
