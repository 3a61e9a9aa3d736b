#pragma once
// FOG.INI: the accelerator's 64-entry fog density table, written as
// increasing index/density pairs and a closing "63".
#include <array>
#include <cstdint>
#include <string_view>

#include "base/error.hpp"

namespace olvex::import::fog_ini {

using FogTable = std::array<std::uint8_t, 64>;

// Every failure reads "FOG.INI: expected increasing index/density pairs ending with 63".
kelva_base::Result<FogTable> parse_fog_ini(std::string_view text);

}  // namespace olvex::import::fog_ini
