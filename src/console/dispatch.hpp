#pragma once
// Turns one console line into one command run.
#include <string_view>

#include "console/registry.hpp"

namespace kelva_console {

// Runs the line as a command. `typed` lines come from typing while the console
// is closed: they run only their own typed words and show nothing.
CommandResult dispatch_line(kelva_engine::World& world, std::string_view line, bool typed);

// Runs every queued line of the console, oldest first.
void drain_pending(kelva_engine::World& world);

// The console's dispatch step, once a frame.
void dispatch(kelva_engine::World& world);

}  // namespace kelva_console
