#pragma once
// The menu book export ("menu/book.menu", "menu/font.ttf", "menu/source.txt")
// and its conversions of the game's texture banks, pictures, fonts and models
// into the book's records (the logbook's scroll uses the model and texture
// conversions too).
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/menu/book_records.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/import/menu_ini/menu_ini.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/qvb.hpp"
#include "text/bitmap_font.hpp"

namespace kelva_assets::startup {

// Indexes the install and exports the menu book into the cache folder.
kelva_base::Status export_menu(const std::filesystem::path& install_root, const std::filesystem::path& cache_root);

}  // namespace kelva_assets::startup

namespace kelva_assets::startup::menu_export {

inline constexpr std::uint32_t kMenuFormat = 17;
inline constexpr std::string_view kBookPath = "menu/book.menu";
inline constexpr std::string_view kFontPath = "menu/font.ttf";
inline constexpr std::string_view kFontFamily = "Saltmere menu";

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

// The first `count` characters (not bytes) of UTF-8 text.
std::string cut_characters(std::string text, std::size_t count);

// KEYS.INI [defined] names cut to 15 characters (not bytes); an absent
// entry is refused with its position.
kelva_base::Result<std::vector<std::string>> defined_key_names(std::vector<std::optional<std::string>> entries);

// Faces refer to `index` (textured) or carry their palette colour; uv are
// the model's integer coordinates times 0.0625.
kelva_base::Result<menu::MenuModel> convert_model(const olvex::import::model3d::Model3d& model,
                                                  std::array<float, 3> position, const TextureIndex& index,
                                                  const Palette& palette);

using PageSlots = std::array<std::optional<olvex::import::menu_ini::MenuTextureSlot>, 2>;

// The texture of slot 0 or 1 of a page.
kelva_base::Result<std::uint64_t> entry_texture(std::uint32_t page, const PageSlots& slots, const TextureIndex& index,
                                                std::size_t slot);
// The textures of the defined slots, slot 0 first.
kelva_base::Result<std::vector<kelva_base::json::Usize>> page_surfaces(std::uint32_t page, const PageSlots& slots,
                                                                       const TextureIndex& index);

// Whether this program carries out a book action code.
bool action_implemented(std::int32_t action);

// A MENU.INI page as the book shows it: visibility, implemented actions, the
// first selection and the surfaces. Page 5 is expected without its 501-503
// entries already.
kelva_base::Result<menu::MenuPage> build_page(std::uint32_t number, const olvex::import::menu_ini::MenuPage& page,
                                              bool force_movies, const TextureIndex& index);

// An install file; a failure reads "menu: {path}" over its cause.
kelva_base::Result<std::vector<std::uint8_t>> read_menu_file(const source::OriginalSource& source,
                                                             std::string_view path);

// Runs the sound bank export, reads and checks every input, and writes the
// three files unless the stored fingerprint says they are current.
kelva_base::Status export_book(const source::OriginalSource& source, source::ExportOutput& target);

}  // namespace kelva_assets::startup::menu_export
