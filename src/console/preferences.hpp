#pragma once
// The console's display preferences: the `console` command and the text of
// CONSOLE.LOG (the preference file's reader is olvex::import::cpf).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "console/editor.hpp"

namespace kelva_console::preferences {

using editor::Console;
using editor::ConsoleLine;
using editor::ConsolePreferences;

inline constexpr std::string_view kUsage =
    "console clear / write / save / show / font / shadow / paper / col0..3 / hex,number / limit,number";

// "> " before input lines, one blank before report lines, a line feed after each.
std::string log_text(const std::vector<ConsoleLine>& lines);

// Reads one numeric argument (console value notation), adding warnings.
using ValueParser = std::function<kelva_base::Result<std::int32_t>(std::string_view text,
                                                                   std::vector<std::string>& warnings)>;

// The `console` command on the given console with the invocation's arguments.
kelva_base::Result<std::vector<std::string>> run_console_command(Console& console, std::string_view arguments,
                                                                 const ValueParser& parse_value);

}  // namespace kelva_console::preferences
