#include "assets/weapon_geometry/weapons.hpp"

#include <fmt/format.h>

#include "assets/hud_export/item_model.hpp"
#include "base/utf8.hpp"
#include "formats/import/world_ini.hpp"

namespace kelva_assets::weapon_geometry {

using kelva_base::Error;
namespace ini = olvex::import::menu_ini;

namespace {

bool is_weapon(const ini::ItemDefinition& item) { return item.type && item.type->number == ini::kItemTypeWeapon; }

// The hand model's length: the little-endian word at bytes 32..35 of its segment header.
std::int32_t segment_length(const olvex::import::rob::RobSegment& segment) {
    return static_cast<std::int32_t>(segment.words28[1]);
}

}  // namespace

kelva_base::Result<std::string> weapon_archive_path(const source::OriginalSource& source, std::int32_t world) {
    KELVA_TRY_ASSIGN(const std::string text, source::read_original_text(source, "WORLD.INI"));
    const auto worlds = olvex::import::world_ini::parse_world_ini(text);
    const olvex::import::world_ini::WorldIniEntry* found = nullptr;
    for (const auto& entry : worlds.entries)
        if (world >= 0 && entry.id == static_cast<std::uint32_t>(world)) {
            found = &entry;
            break;
        }
    if (!found) return Error(fmt::format("world {}: WORLD.INI map absent for weapon geometry", world));
    std::string path = found->map;
    for (char& c : path)
        if (c == '\\') c = '/';
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return Error("weapon geometry: world map filename absent");
    const auto dot = name.rfind('.');
    const std::string archive = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".ROB";
    if (!kelva_base::valid_utf8(archive)) return Error("weapon archive path is not UTF-8");
    return "fxart/" + archive;
}

kelva_base::Result<Weapons> collect_weapons(const ini::ItemIni& items, std::span<const olvex::import::rob::RobSegment> segments) {
    Weapons out;
    for (const auto& [number, item] : items.items) {
        if (!is_weapon(item)) continue;
        KELVA_TRY_ASSIGN(const auto* hand,
                         hud_export::find_item_model(segments, number, "hand_object_file", item.hand_object_file));
        KELVA_TRY_ASSIGN(const auto* hilt,
                         hud_export::find_item_model(segments, number, "hilt_object_file", item.hilt_object_file));
        if (number > 65535) return Error(fmt::format("item {}: ID outside u16 range", number));
        out[static_cast<std::uint16_t>(number)] = {source::file_stem(*item.hand_object_file),
                                                   source::file_stem(*item.hilt_object_file), segment_length(*hand)};
        (void)hilt;
    }
    return out;
}

kelva_base::Result<Weapons> export_weapons(const source::OriginalSource& source, const ini::SystemIni& settings,
                                           std::int32_t world, const RegistryLookup* registry) {
    if (!settings.system.item_ini) return Error("weapon geometry: SYSTEM.INI [system] item_ini absent");
    KELVA_TRY_ASSIGN(const std::string text, source::read_original_text(source, *settings.system.item_ini));
    auto items = ini::parse_item_ini(text);
    if (!items) return items.error().to_error();
    bool any = false;
    for (const auto& [number, item] : items->items) any = any || is_weapon(item);
    if (!any) return Weapons{};
    KELVA_TRY_ASSIGN(const std::string path, weapon_archive_path(source, world));
    std::vector<std::uint8_t> bytes;
    if (registry) {
        ArchiveLookup found = (*registry)(path);
        if (found.state == ArchiveLookup::State::Absent)
            return Error(fmt::format("world {} weapon geometry: archive {} absent from registry", world, path));
        if (found.state == ArchiveLookup::State::NoBytes)
            return Error(fmt::format("world {} weapon geometry: archive {} bytes absent", world, path));
        bytes = std::move(found.bytes);
    } else {
        KELVA_TRY_ASSIGN(bytes, source.read(path));
    }
    const std::string context = fmt::format("world {} weapon geometry: {}", world, path);
    auto archive = olvex::import::rob::parse_rob(bytes);
    if (!archive) return archive.error().to_error().context(context);
    auto weapons = collect_weapons(*items, archive->segments);
    if (!weapons) return std::move(weapons).error().context(context);
    return weapons;
}

}  // namespace kelva_assets::weapon_geometry
