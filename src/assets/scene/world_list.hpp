#pragma once
// The install's world list (WORLD.INI), the resolution of a scene argument (a
// world id or a map stem) and the names listed for tools and the world picker.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "formats/import/world_ini.hpp"

namespace kelva_assets::scene {

using olvex::import::world_ini::WorldIni;
using olvex::import::world_ini::WorldIniEntry;

// WORLD.INI (or world.ini) of the install root; "missing WORLD.INI" when neither exists.
kelva_base::Result<std::string> read_world_ini_text(const std::filesystem::path& install_root);
kelva_base::Result<WorldIni> load_world_ini(const std::filesystem::path& install_root);

// A scene argument of ASCII letters, digits and '_': a number that fits 32
// bits names a world id, anything else a map stem (any case).
kelva_base::Result<WorldIniEntry> resolve_scene_id(const WorldIni& worlds, std::string_view scene);
kelva_base::Result<std::uint32_t> resolve_world(const std::filesystem::path& install_root, std::string_view scene);

// The entry of the install's "maps" folder named like the map value's last
// component (ASCII case ignored). Only names the folder lists can result, so
// the value never becomes part of a path itself.
kelva_base::Result<std::filesystem::path> resolve_map_file(const std::filesystem::path& install_root,
                                                           std::string_view map_value);

// Decimal ids and upper-case map stems of the located map files, sorted by
// bytes without repeats.
kelva_base::Result<std::vector<std::string>> list_worlds(const std::filesystem::path& install_root);

// (decimal id, upper-case stem of the map value) per world, in id order.
kelva_base::Result<std::vector<std::pair<std::string, std::string>>> world_picker_entries(
    const std::filesystem::path& install_root);

}  // namespace kelva_assets::scene
