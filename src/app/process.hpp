#pragma once
// Process preparation done before anything else runs.
#include <cstddef>
#include <optional>
#include <string>

namespace kelva_app {

inline constexpr std::size_t kDefaultThreadStack = 33554432;  // 32 MiB
// The variable through which a user sets the default stack of the program's threads (bytes).
inline constexpr const char* kThreadStackVariable = "KELVA_MIN_STACK";

// Gives every thread created afterwards (the engine's own threads and oneTBB's workers included) a
// 32 MiB stack unless KELVA_MIN_STACK already names a size, which is then used instead. Returns the
// size in force.
std::size_t configure_default_thread_stack();

// The stack size the variable asks for, when it holds a positive decimal number.
std::optional<std::size_t> parse_stack_size(const std::optional<std::string>& value);

}  // namespace kelva_app
