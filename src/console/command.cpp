#include "console/command.hpp"

#include "console/preferences.hpp"
#include "console/symbols.hpp"

namespace kelva_console::preferences {

CommandResult command(kelva_engine::In<Invocation> invocation, kelva_engine::World& world) {
    auto& console = world.resource<editor::Console>();
    const ValueParser parse = [&world](std::string_view text, std::vector<std::string>& warnings) {
        return parse_console_value(world, text, warnings);
    };
    return run_console_command(console, invocation->arguments, parse);
}

}  // namespace kelva_console::preferences
