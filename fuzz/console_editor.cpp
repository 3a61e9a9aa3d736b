// Drives the console's editor, value parser, console command and preference
// file reader with arbitrary bytes; checks the buffer's invariants after every key.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/editor.hpp"
#include "console/preferences.hpp"
#include "console/values.hpp"

using kelva_console::editor::Console;
using kelva_console::editor::ConsoleKey;

namespace {

void check(const Console& c) {
    if (c.lines.size() > kelva_console::editor::kMaxLines) std::abort();
    if (!c.lines.empty() && c.selected >= c.lines.size()) std::abort();
    if (!c.lines.empty() && c.cursor > c.lines[c.selected].text.size()) std::abort();
    if (c.typed_buffer.size() > kelva_console::editor::kMaxTypedLength) std::abort();
    if (c.history >= c.lines.size() && !c.lines.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)olvex::import::cpf::parse_cpf({data, size});
    std::vector<std::string> warnings;
    const kelva_console::values::SymbolLookup lookup =
        [](const std::string& name) -> kelva_base::Result<std::optional<std::uint32_t>> {
        if (name.size() % 3 == 0) return kelva_base::Error("lookup failed");
        if (name.size() % 3 == 1) return std::optional<std::uint32_t>();
        return std::optional<std::uint32_t>(std::uint32_t(name.size()));
    };
    (void)kelva_console::values::parse_console_value(text, warnings, &lookup);

    Console console;
    console.page_lines = size % 45;
    if (size > 0 && data[0] & 1) console.world_palette = std::array<std::uint8_t, 16>{};
    const kelva_console::preferences::ValueParser parse = [&](std::string_view t, std::vector<std::string>& w) {
        return kelva_console::values::parse_console_value(t, w, &lookup);
    };
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto key = static_cast<ConsoleKey>(data[i] % 16);
        const std::string typed(1, static_cast<char>(data[i + 1]));
        switch (data[i] >> 6) {
            case 0:
            case 1: console.handle_key(key, typed); break;
            case 2:
                console.handle_typed_key(key, typed);
                if (data[i + 1] & 1) console.key_latched = false;
                break;
            default:
                if (!console.pending.empty()) {
                    const auto line = console.pending.front().text;
                    console.pending.pop_front();
                    console.echo_input(line);
                    auto result = kelva_console::preferences::run_console_command(console, line, parse);
                    console.append_output(result.ok() ? result.value() : std::vector<std::string>{
                                                                              result.error().chained()});
                } else {
                    console.advance_blink(std::uint32_t(data[i + 1]) * 1000003u);
                }
                break;
        }
        check(console);
    }
    (void)kelva_console::preferences::log_text(console.lines);
    return 0;
}
