#include "console/dispatch.hpp"

#include "console/editor.hpp"
#include "console/known_commands.hpp"
#include "formats/import/ini_text.hpp"

#include <utility>

namespace kelva_console {

using editor::Console;
using kelva_base::Error;

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_separator(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '='; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

using olvex::import::ini_text::ascii_lower;

// Shows an error in full (message and causes) as one report line and a new prompt.
void show_error(kelva_engine::World& world, const Error& error) {
    if (auto* console = world.get_resource_mut<Console>()) console->append_output({error.chained()});
}

}  // namespace

CommandResult dispatch_line(kelva_engine::World& world, std::string_view line, bool typed) {
    const std::size_t limit = typed ? 127 : 100;
    bool ascii = true;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (!ascii || line.size() > limit) {
        Error error("console input must contain at most " + std::to_string(limit) + " ASCII characters");
        if (!typed) show_error(world, error);
        return error;
    }

    std::string working;
    if (typed) {
        if (line.empty()) return std::vector<std::string>{};
        working = ascii_lower(line);
    } else {
        world.resource<Console>().echo_input(line);
        std::string_view text = line;
        const auto comment = text.find_first_of("\n\r;");
        if (comment != std::string_view::npos) text = text.substr(0, comment);
        text = trim(text);
        if (text.empty()) {
            world.resource<Console>().append_output({});
            return std::vector<std::string>{};
        }
        working = ascii_lower(text);
    }

    std::size_t split = 0;
    while (split < working.size() && !is_separator(working[split])) ++split;
    const std::string word = working.substr(0, split);
    const std::string arguments(trim(std::string_view(working).substr(split)));

    std::optional<RegisteredCommand> entry;
    if (const auto* registry = std::as_const(world).get_resource<Registry>()) {
        for (const auto& candidate : registry->entries()) {
            const bool by_name =
                candidate.name == word && (!typed || (working == word && candidate.typed_word));
            const bool by_alias = !typed && candidate.alias && *candidate.alias == word;
            if (by_name || by_alias) {
                entry = candidate;
                break;
            }
        }
    }
    if (!entry) {
        if (typed) return std::vector<std::string>{};
        Error error = [&] {
            if (auto known = find_known_command(word, false))
                return Error("console command " + std::string(known->name) +
                             " is unsupported: its owning subsystem is not implemented");
            return Error("unknown console command " + word);
        }();
        show_error(world, error);
        return error;
    }

    auto ran = kelva_engine::run_system_with<CommandResult>(world, entry->system,
                                                            Invocation{entry->name, arguments, typed});
    CommandResult result = ran.ok() ? std::move(ran).value()
                                    : CommandResult(Error("console " + entry->name + ": " + ran.error().chained()));
    if (!typed) {
        if (result.ok()) {
            if (auto* console = world.get_resource_mut<Console>()) console->append_output(result.value());
        } else {
            show_error(world, result.error());
        }
    }
    return result;
}

void drain_pending(kelva_engine::World& world) {
    while (true) {
        // Looking marks nothing: the console counts as changed only when a line is taken.
        const auto* waiting = std::as_const(world).get_resource<Console>();
        if (!waiting || waiting->pending.empty()) return;
        auto* console = world.get_resource_mut<Console>();
        editor::PendingLine next = std::move(console->pending.front());
        console->pending.pop_front();
        (void)dispatch_line(world, next.text, next.typed);
    }
}

void dispatch(kelva_engine::World& world) { drain_pending(world); }

}  // namespace kelva_console
