#include "assets/console/paper_export.hpp"

#include <string>

#include "assets/source/failure_context.hpp"
#include "assets/source/install_index.hpp"
#include "base/json_record.hpp"
#include "formats/import/col.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/gxa.hpp"
#include "formats/import/menu_ini/ini_document.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/world_ini.hpp"

namespace kelva_assets::console {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {

// The palette value's last component, found in "fxart" and then "3dart".
std::optional<std::string> find_world_palette(const source::OriginalSource& install, std::string_view value) {
    const auto cut = value.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? value : value.substr(cut + 1);
    for (std::string_view folder : {"fxart/", "3dart/"}) {
        const std::string path = std::string(folder) + std::string(name);
        // Only a plain file name may come from the data.
        if (!source::validate_asset_path(path).ok() || name.empty()) return std::nullopt;
        if (const auto* entry = source::find_entry(install.index(), path)) return entry->name;
    }
    return std::nullopt;
}

}  // namespace

Result<ConsoleArtwork> build_console_art(const source::OriginalSource& install) {
    namespace mi = olvex::import::menu_ini;
    ConsoleArtwork art;

    KELVA_TRY_ASSIGN(std::string system_text, source::read_original_text(install, "SYSTEM.INI"));
    KELVA_TRY_ASSIGN(auto system_doc, source::with_context(mi::parse_ini_document(system_text, "SYSTEM.INI"),
                                                           [] { return "SYSTEM.INI"; }));
    KELVA_TRY_ASSIGN(auto system, source::with_context(mi::read_system_section(system_doc.section("system")),
                                                       [] { return "SYSTEM.INI"; }));
    if (!system.gui_low_font) return Error("SYSTEM.INI [system] gui_low_font missing");
    const std::string& font_value = *system.gui_low_font;
    const auto font_context = [&] { return "console font " + font_value; };
    KELVA_TRY_ASSIGN(std::string font_name,
                     source::with_context(source::normalize_separators(install, font_value), font_context));
    KELVA_TRY_ASSIGN(auto font_bytes, source::with_context(install.read(font_name), font_context));
    KELVA_TRY_ASSIGN(auto fnt, source::with_context(olvex::import::fnt::parse_fnt(font_bytes), font_context));
    art.font = kelva_text::bitmap_font::font_from_fnt(fnt);

    KELVA_TRY_ASSIGN(auto paper_bytes, source::read_original(install, "SYSTEM/PAPER.GXA"));
    KELVA_TRY_ASSIGN(auto paper, source::with_context(olvex::import::gxa::parse_gxa(paper_bytes),
                                                      [] { return "SYSTEM/PAPER.GXA"; }));
    if (paper.frames.empty()) return Error("SYSTEM/PAPER.GXA has no frames");
    auto& frame = paper.frames.front();
    art.width = frame.width;
    art.height = frame.height;
    art.paper = std::move(frame.rgba);

    KELVA_TRY_ASSIGN(std::string world_text, source::read_original_text(install, "WORLD.INI"));
    const auto worlds = olvex::import::world_ini::parse_world_ini(world_text);
    for (const auto& world : worlds.entries) {
        const auto path = find_world_palette(install, world.palette);
        if (!path) return Error("world " + std::to_string(world.id) + ": missing palette " + world.palette);
        KELVA_TRY_ASSIGN(auto col_bytes, install.read(*path));
        KELVA_TRY_ASSIGN(auto col, source::with_context(olvex::import::col::parse_col_palette(col_bytes),
                                                        [&] { return *path; }));
        ConsolePalette palette;
        palette.colors.assign(col.entries.begin(), col.entries.end());
        palette.gui = console_gui_colours(col.entries);
        art.palettes[world.id] = std::move(palette);
    }

    KELVA_TRY(art.validate());
    return art;
}

Status write_console_art(const source::OriginalSource& install, source::ExportOutput& output) {
    KELVA_TRY_ASSIGN(auto art, build_console_art(install));
    const std::string text = kelva_base::json::to_compact(art);
    return output.write(paper_document_path,
                        kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status export_console_art(const install::GameInstall& install, const std::filesystem::path& cache) {
    KELVA_TRY_ASSIGN(auto folder, source::CacheFolder::open(install, cache));
    KELVA_TRY_ASSIGN(auto index, source::index_install(install));
    return write_console_art(index, folder);
}

}  // namespace kelva_assets::console
