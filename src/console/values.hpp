#pragma once
// Console arguments in the notations of the game's own console: decimal,
// negative decimal, 0x hexadecimal, a quoted four-character code, and names
// resolved by the game.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kelva_console::values {

// Resolves a name to a value: an error, no value (unknown name) or the value.
using SymbolLookup = std::function<kelva_base::Result<std::optional<std::uint32_t>>(const std::string& name)>;

// One argument as a 32-bit value. `lookup` is null when no lookup exists.
// Unknown names warn into `warnings` and read as 1.
kelva_base::Result<std::int32_t> parse_console_value(std::string_view text, std::vector<std::string>& warnings,
                                                     const SymbolLookup* lookup);

// Leading digits in the radix (2..36), stopping at the first other character;
// keeps the low 32 bits.
std::uint32_t parse_leading_digits(std::string_view text, unsigned radix);

}  // namespace kelva_console::values
