#pragma once
// The four SYSTEM.INI values the scripts document takes under stricter rules
// than the general reader: a line scan of its own, with duplicate checks,
// limits and defaults applied.
#include <cstdint>
#include <string_view>

#include "base/error.hpp"

namespace olvex::import::menu_ini {

struct StrictSystemSettings {
    std::int32_t max_active_objects = 10;  // 11 or more, else 10
    std::uint8_t jump_time = 6;            // low 8 bits when at least 1, else 6
    std::uint8_t jump_height = 80;         // low 8 bits when at least 1, else 80
    bool disable_family = false;           // true only for the value 1
    bool operator==(const StrictSystemSettings&) const = default;
};

// Fails with a plain message such as
// "SYSTEM.INI [system] max_active_objects: missing required value".
kelva_base::Result<StrictSystemSettings> scan_strict_system_settings(std::string_view text);

}  // namespace olvex::import::menu_ini
