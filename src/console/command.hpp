#pragma once
// The `console` command as a system.
#include "console/registry.hpp"

namespace kelva_console::preferences {

CommandResult command(kelva_engine::In<Invocation> invocation, kelva_engine::World& world);

}  // namespace kelva_console::preferences
