#pragma once
// The HUD export's own INI text reader and its inventory conversions: items
// and their pictures, model extents and the examine models.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "assets/examine/examine_artwork.hpp"
#include "assets/hud/hud_records.hpp"
#include "assets/source/original_source.hpp"
#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/import/menu_ini/item_ini.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::hud_export {

// (section, key) in lower case to the value with its case kept.
using IniText = std::map<std::pair<std::string, std::string>, std::string>;

// The first value of a repeated key wins; section names are not trimmed.
kelva_base::Result<IniText> read_ini_text(kelva_base::Bytes bytes, std::string_view file_name);

// A coordinate rounded half to even and saturated to 32 bits; NaN gives 0.
std::int32_t round_coordinate(float value);

// Width, height and depth of an archive model: x and z scaled by
// `scale` / 256, y as it stands.
kelva_base::Result<std::array<std::int32_t, 3>> model_extents(const olvex::import::rob::RobArchive& archive,
                                                              std::int32_t scale, std::string_view model_file);

// The archive model whose upper-cased stem is `stem`, parsed:
// "model {} absent from INVENTRY.ROB", or the reader's failure under "model {}".
kelva_base::Result<olvex::import::model3d::Model3d> inventory_model(const olvex::import::rob::RobArchive& archive,
                                                                    const std::string& stem);

// Frame sizes of the item pictures and the selected item pictures; the item
// sheet's path names it in messages.
struct ItemSheets {
    std::string_view item_path;
    std::span<const hud::Size> item;
    std::span<const hud::Size> selected;
};

struct Inventory {
    std::map<std::uint16_t, hud::InventoryItem> inventory;
    std::vector<hud::HudItem> items;  // hidden items have none
};

// Every item in ascending number; `item_file` is the item settings' path as
// SYSTEM.INI spells it, for messages.
kelva_base::Result<Inventory> build_inventory(const olvex::import::menu_ini::ItemIni& items, std::string_view item_file,
                                              const ItemSheets& sheets, const olvex::import::rob::RobArchive& archive,
                                              std::int32_t scale);

// One model per distinct inventory model stem with its lit faces, and the
// palette textures they use, each bank read once; checked before it is returned.
kelva_base::Result<examine::ExamineArtwork> build_examine_models(const olvex::import::menu_ini::ItemIni& items,
                                                                 const olvex::import::rob::RobArchive& archive,
                                                                 const source::OriginalSource& source);

}  // namespace kelva_assets::hud_export
