#pragma once
// One scripted actor's machine: its shared program and the registers the
// interpreter works on.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vrel/executable.hpp"
#include "vrel/values.hpp"

namespace kelva_vrel {

inline constexpr std::size_t kTaskSlots = 6;

enum class ScriptThread : std::uint8_t { Main = 0, Interrupt = 1 };
std::string_view thread_name(ScriptThread thread);

struct Continuation {
    std::uint32_t cursor = 0;
    bool operator==(const Continuation&) const = default;
};

struct TaskSource {
    std::uint32_t origin = 0;
    std::uint32_t instruction = 0;
    bool object_call = false;
    ScriptThread thread = ScriptThread::Main;
    bool operator==(const TaskSource&) const = default;
};

// Per-slot state as the first saved form kept it inside the slot.
struct LegacySlot {
    bool blocking = false;
    bool paused = false;
    std::int16_t counter = 0;
    bool operator==(const LegacySlot&) const = default;
};

struct Task {
    std::uint64_t token = 0;
    std::uint32_t operand = 0;
    std::optional<LegacySlot> legacy;
    TaskSource source;
    bool operator==(const Task&) const = default;
};

struct State {
    std::vector<std::optional<ScriptValue>> variables;
    std::optional<std::uint32_t> return_to;
    std::uint8_t script_return = 0;
    std::uint8_t saved_return = 0;
    std::uint8_t anchor = 0;
    std::array<std::optional<Continuation>, 2> threads;
    std::array<std::optional<Task>, kTaskSlots> tasks;
    std::array<std::uint8_t, kTaskSlots> task_status{};
    std::array<std::uint8_t, kTaskSlots> task_pause{};
    std::array<std::int16_t, kTaskSlots> task_timer{};
    std::optional<std::string> failure;
    bool operator==(const State&) const = default;
};

struct ProgramInstance {
    std::string name;
    State state;
    SharedProgram program;
    std::uint32_t origin = 0;
    // Dropped task calls are reported once per instance.
    bool warned_dropped_call = false;
    // Steps the last run of a thread executed; never more than its budget.
    std::uint32_t executed_steps = 0;
};

// origin + instruction + 1 (call) or + 4 (object call); nothing on 32-bit overflow.
std::optional<std::uint32_t> task_operand_identity(std::uint32_t origin, std::uint32_t instruction,
                                                   bool object_call);

std::size_t occupied_task_slots(const ProgramInstance& instance);

struct TaskSummary {
    std::uint8_t slot = 0;
    std::uint32_t instruction = 0;
    bool object_call = false;
    std::uint8_t status = 0;
    std::uint8_t pause = 0;
    std::int16_t timer = 0;
    bool operator==(const TaskSummary&) const = default;
};
std::vector<TaskSummary> task_summaries(const ProgramInstance& instance);

}  // namespace kelva_vrel

template <>
struct fmt::formatter<kelva_vrel::ScriptThread> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(kelva_vrel::ScriptThread t, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(kelva_vrel::thread_name(t), ctx);
    }
};
