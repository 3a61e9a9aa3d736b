#pragma once
// The registry of named console commands. Each command is a one-shot system
// that takes an Invocation and returns its output lines or an error.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/ecs.hpp"

namespace kelva_console {

// One console line split into the matched command and its arguments.
struct Invocation {
    std::string command;    // the entry's name, also when the line used the alias
    std::string arguments;  // lower case, trimmed
    bool typed = false;     // typed while the console was closed
};

using CommandResult = kelva_base::Result<std::vector<std::string>>;

struct CommandFields {
    std::string name;
    std::string usage;
    std::optional<std::string> alias;
    bool typed_word = false;  // also runs when its name is typed while the console is closed
};

struct RegisteredCommand {
    std::string name;
    std::string usage;
    std::optional<std::string> alias;
    bool typed_word = false;
    kelva_engine::SystemId system;
};

class Registry {
public:
    // Validates the command description (a violation ends the program: it is a programming
    // error), registers the system and appends the entry. Creates the registry.
    template <class F>
    static void register_command(kelva_engine::World& world, CommandFields fields, std::string system_name, F system) {
        world.init_resource<Registry>();
        std::as_const(world).resource<Registry>().check(fields);
        const kelva_engine::SystemId id = kelva_engine::register_system(world, std::move(system_name), std::move(system));
        world.resource<Registry>().entries_.push_back(
            {std::move(fields.name), std::move(fields.usage), std::move(fields.alias), fields.typed_word, id});
    }

    const std::vector<RegisteredCommand>& entries() const { return entries_; }

    // The `commands` listing.
    std::vector<std::string> listing() const;

private:
    void check(const CommandFields& fields) const;
    std::vector<RegisteredCommand> entries_;
};

// The `commands` command.
CommandResult list(kelva_engine::In<Invocation> invocation, kelva_engine::Res<Registry> registry);

}  // namespace kelva_console
