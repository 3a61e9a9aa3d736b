#include "console/registry.hpp"

#include "console/known_commands.hpp"
#include "engine/log.hpp"

namespace kelva_console {

namespace {

bool lower_and_nonempty(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word)
        if (c >= 'A' && c <= 'Z') return false;
    return true;
}

}  // namespace

void Registry::check(const CommandFields& fields) const {
    auto check_word = [&](const std::string& word) {
        if (!lower_and_nonempty(word)) kelva_engine::panic("console names must be lowercase and nonempty");
        for (const auto& entry : entries_)
            if (entry.name == word || (entry.alias && *entry.alias == word))
                kelva_engine::panic("duplicate console command " + word);
    };
    check_word(fields.name);
    if (fields.alias) check_word(*fields.alias);
}

std::vector<std::string> Registry::listing() const {
    std::vector<std::string> lines;
    lines.reserve(KNOWN_COMMANDS.size() + entries_.size());
    for (const auto& row : KNOWN_COMMANDS) {
        const RegisteredCommand* found = nullptr;
        for (const auto& entry : entries_)
            if (entry.name == row.name) {
                found = &entry;
                break;
            }
        std::string line = std::string(row.name) + " [" + std::string(row.alias) + "]  ";
        line += found ? found->usage : "unsupported";
        lines.push_back(std::move(line));
    }
    for (const auto& entry : entries_) {
        if (entry.typed_word || find_known_command(entry.name, true)) continue;
        lines.push_back(entry.name + " [" + entry.alias.value_or("") + "]  " + entry.usage);
    }
    return lines;
}

CommandResult list(kelva_engine::In<Invocation>, kelva_engine::Res<Registry> registry) {
    return registry->listing();
}

}  // namespace kelva_console
