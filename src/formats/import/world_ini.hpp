#pragma once
// WORLD.INI: the world list (map, palette and world file of every world id)
// and the per-world values read straight from the text: lighting, ambient
// effect, scape shift and the new game's start. Each reader keeps its own
// line rules.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/import/error.hpp"

namespace olvex::import::world_ini {

struct WorldIniEntry {
    std::string map;      // may be empty
    std::string palette;  // may be empty
    std::optional<std::string> world;
    std::uint32_t id = 0;
    bool operator==(const WorldIniEntry&) const = default;
};

// Entries in strictly ascending id order.
struct WorldIni {
    std::vector<WorldIniEntry> entries;
    bool operator==(const WorldIni&) const = default;
};

struct WorldLighting {
    std::array<float, 3> ambient{};        // red, green, blue
    std::array<float, 3> sun{};            // red, green, blue
    std::array<float, 3> sun_direction{};  // unit vector or all zero
    bool operator==(const WorldLighting&) const = default;
};

struct WorldStart {
    std::optional<std::string> flash_filename;
    std::uint32_t start_world = 0;
    std::uint32_t start_marker = 0;
    bool operator==(const WorldStart&) const = default;
};

// Never fails: lines it cannot use are skipped.
WorldIni parse_world_ini(std::string_view text);
// Entries whose map stem equals the given stem ignoring ASCII case, in list order.
std::vector<const WorldIniEntry*> worlds_for_map_stem(const WorldIni& ini, std::string_view stem);

OlvexResult<WorldLighting> world_lighting(std::string_view text, std::uint32_t world_id);
OlvexResult<std::uint16_t> world_ambient_fx(std::string_view text, std::uint32_t world_id);
OlvexResult<std::uint16_t> world_scapeshift(std::string_view text, std::uint32_t world_id);
kelva_base::Result<WorldStart> world_start(std::string_view text);

// "prefix[N]" with N an unsigned 32-bit decimal (optional '+'), compared byte
// for byte, so callers pass lower-case keys.
std::optional<std::uint32_t> parse_indexed_key(std::string_view key, std::string_view prefix);
// The value of "name[id]" from the bottom-most matching line of any section.
std::optional<std::string_view> world_ini_value(std::string_view text, std::string_view name, std::uint32_t id);

}  // namespace olvex::import::world_ini
