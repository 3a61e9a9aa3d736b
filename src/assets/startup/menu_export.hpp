#pragma once
// Conversions of the game's texture banks, pictures, fonts and models into
// the records of the menu book (the logbook's scroll uses the model and
// texture conversions too).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/menu/book_records.hpp"
#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/qvb.hpp"
#include "text/bitmap_font.hpp"

namespace kelva_assets::startup::menu_export {

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;
// (bank, image) to the position in `textures`.
using TextureIndex = std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint64_t>;

// One bank's images appended to `textures` in bank order and recorded in
// `index`: indices as stored, RGBA through `palette` with index 0 clear.
void append_bank_textures(std::uint16_t bank, const olvex::import::qvb::TextureBank& images, const Palette& palette,
                          std::vector<menu::PageTexture>& textures, TextureIndex& index);

// Every image of every bank, banks ascending.
kelva_base::Result<std::pair<std::vector<menu::PageTexture>, TextureIndex>> texture_table(
    const std::map<std::uint16_t, std::vector<std::uint8_t>>& banks, const Palette& palette);

kelva_base::Result<std::vector<menu::MenuPicture>> widget_frames(kelva_base::Bytes gxa);
kelva_base::Result<kelva_text::bitmap_font::Font> fnt_font(kelva_base::Bytes fnt);

// A [3dfx] style entry as (colour factor, alpha).
kelva_base::Result<std::array<std::uint8_t, 2>> font_style(const std::optional<std::pair<std::int32_t, std::int32_t>>& value,
                                                           std::string_view name);

// KEYS.INI [defined] names cut to 15 characters (not bytes); an absent
// entry is refused with its position.
kelva_base::Result<std::vector<std::string>> defined_key_names(std::vector<std::optional<std::string>> entries);

// Faces refer to `index` (textured) or carry their palette colour; uv are
// the model's integer coordinates times 0.0625.
kelva_base::Result<menu::MenuModel> convert_model(const olvex::import::model3d::Model3d& model,
                                                  std::array<float, 3> position, const TextureIndex& index,
                                                  const Palette& palette);

}  // namespace kelva_assets::startup::menu_export
