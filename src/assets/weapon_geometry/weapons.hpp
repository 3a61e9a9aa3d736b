#pragma once
// The weapon table of a scripts document: for every weapon item, its hand and
// hilt models in the world's model archive and the weapon's length.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/script/combat.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "formats/import/menu_ini/item_ini.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::weapon_geometry {

using kelva_assets::script::combat::Weapons;

// What the export's registry knows of the archive: nothing, the entry without
// its bytes, or its bytes.
struct ArchiveLookup {
    enum class State : std::uint8_t { Absent, NoBytes, Bytes };
    State state = State::Absent;
    std::vector<std::uint8_t> bytes;
};
// Answers for an install path ("/"-separated, A-Z folded match).
using RegistryLookup = std::function<ArchiveLookup(std::string_view path)>;

kelva_base::Result<Weapons> export_weapons(const source::OriginalSource& source,
                                           const olvex::import::menu_ini::SystemIni& settings, std::int32_t world,
                                           const RegistryLookup* registry);
kelva_base::Result<std::string> weapon_archive_path(const source::OriginalSource& source, std::int32_t world);
kelva_base::Result<Weapons> collect_weapons(const olvex::import::menu_ini::ItemIni& items,
                                            std::span<const olvex::import::rob::RobSegment> segments);

}  // namespace kelva_assets::weapon_geometry
