#include "console/preferences.hpp"

#include <cctype>

namespace kelva_console::preferences {

using kelva_base::Error;
using kelva_base::Result;

namespace {

std::string without_space(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
    return out;
}

}  // namespace

std::string log_text(const std::vector<ConsoleLine>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line.report ? " " : "> ";
        out += line.text;
        out += '\n';
    }
    return out;
}

Result<std::vector<std::string>> run_console_command(Console& console, std::string_view arguments,
                                                     const ValueParser& parse_value) {
    const auto comma = arguments.find(',');
    const std::string option = without_space(arguments.substr(0, comma));
    const std::string_view value = comma == std::string_view::npos ? std::string_view() : arguments.substr(comma + 1);

    std::vector<std::string> warnings;
    std::int32_t number = 0;
    if (option == "limit") {
        if (!without_space(value).empty()) {
            KELVA_TRY_ASSIGN(number, parse_value(value, warnings));
        }
    } else if (option == "hex") {
        if (without_space(value).empty()) return Error("usage: console " + option + ",number");
        KELVA_TRY_ASSIGN(number, parse_value(value, warnings));
    }

    if (option == "clear") {
        console.clear_lines();
        return std::vector<std::string>{};
    }
    if (option == "write") {
        if (!console.storage) return Error("console storage is unavailable");
        KELVA_TRY(console.storage->write_log(log_text(console.lines)));
        return std::vector<std::string>{"CONSOLE.LOG written."};
    }
    if (option == "show") {
        const auto& p = console.preferences;
        std::vector<std::string> out;
        out.push_back("font=" + std::to_string(p.font) + " shadow=" + std::to_string(p.shadow) +
                      " paper_disabled=" + std::to_string(p.paper_disabled));
        out.push_back("colors=[" + std::to_string(p.colors[0]) + ", " + std::to_string(p.colors[1]) + ", " +
                      std::to_string(p.colors[2]) + ", " + std::to_string(p.colors[3]) +
                      "] background=" + std::to_string(p.background));
        out.push_back("hex=" + std::to_string(p.hex_lines) + " limit=" + std::to_string(p.screen_limit / 256));
        if (console.preference_error) out.push_back(*console.preference_error);
        return out;
    }
    if (console.preference_error) return Error(*console.preference_error);

    ConsolePreferences copy = console.preferences;
    if (option == "hex") {
        copy.hex_lines = number;
    } else if (option == "save") {
        if (!console.storage) return Error("console storage is unavailable");
        KELVA_TRY(console.storage->save(copy));
        return std::vector<std::string>{"SALTMERE.CPF saved."};
    } else if (option == "font") {
        copy.font = ~copy.font & 1u;
    } else if (option.size() == 4 && option.starts_with("col") && option[3] >= '0' && option[3] <= '3') {
        const int slot = option[3] - '0';
        if (slot == 3 && copy.paper_disabled == 0) return Error("console col3 requires paper off");
        copy.colors[slot] = (copy.colors[slot] + 1) % 16;
        if (slot == 3) {
            if (!console.world_palette) return Error("console col3 requires the current world palette");
            copy.background = (*console.world_palette)[copy.colors[3]];
        }
    } else if (option == "paper") {
        copy.paper_disabled = copy.paper_disabled == 0 ? 1 : 0;
    } else if (option == "limit") {
        if (static_cast<std::uint32_t>(number) > 300) return Error("console limit must be between 0 and 300");
        copy.screen_limit = number * 256;
    } else if (option == "shadow") {
        copy.shadow = copy.shadow == 0 ? 1 : 0;
    } else {
        return Error("unknown console option " + option +
                     "; use console show, clear, write, save, font, shadow, paper, col0..3, hex,number or "
                     "limit,number");
    }
    console.preferences = copy;
    return warnings;
}

}  // namespace kelva_console::preferences
