#pragma once
// Names in console values, resolved by a lookup system that the game supplies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "engine/ecs_fwd.hpp"

namespace kelva_console {

// The lookup: a one-shot system taking a name and answering an error, no
// value (unknown name) or the value.
struct Symbols {
    kelva_engine::SystemId lookup;
};

using SymbolAnswer = kelva_base::Result<std::optional<std::uint32_t>>;

// One console argument as a 32-bit value, names resolved through `Symbols`.
kelva_base::Result<std::int32_t> parse_console_value(kelva_engine::World& world, std::string_view text,
                                                     std::vector<std::string>& warnings);

}  // namespace kelva_console
