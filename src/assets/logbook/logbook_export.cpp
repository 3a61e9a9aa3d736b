#include "assets/logbook/logbook_export.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <string>

#include "assets/source/failure_context.hpp"
#include "assets/source/orderings.hpp"
#include "assets/startup/menu_export.hpp"
#include "base/json_record.hpp"
#include "formats/import/col.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/gxa.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/qvb.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::logbook {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
namespace im = olvex::import;

using olvex::import::ini_text::equals_ascii_nocase;

Result<std::vector<std::uint8_t>> read_logbook_original(const source::OriginalSource& source, std::string_view path) {
    const auto context = [&] { return "logbook: " + std::string(path); };
    KELVA_TRY_ASSIGN(auto name, source::with_context(source::normalize_separators(source, path), context));
    return source::with_context(source.read(name), context);
}

Result<kelva_text::bitmap_font::Font> load_font(const source::OriginalSource& source, std::string_view path) {
    KELVA_TRY_ASSIGN(auto bytes, read_logbook_original(source, path));
    KELVA_TRY_ASSIGN(auto fnt, source::without_context(im::fnt::parse_fnt(bytes)));
    return kelva_text::bitmap_font::font_from_fnt(fnt);
}

Result<LogbookArtwork> build_logbook(const source::OriginalSource& source) {
    LogbookArtwork art;

    KELVA_TRY_ASSIGN(auto paper_bytes, read_logbook_original(source, "SYSTEM/LOGPAPER.GXA"));
    KELVA_TRY_ASSIGN(const auto paper_colours, paper_palette(paper_bytes));
    KELVA_TRY_ASSIGN(auto paper, source::without_context(im::gxa::parse_gxa(paper_bytes)));
    if (paper.frames.empty()) return Error("logbook: LOGPAPER.GXA has no frames");
    art.paper = {paper.frames[0].width, paper.frames[0].height, std::move(paper.frames[0].rgba)};

    KELVA_TRY_ASSIGN(auto rob_bytes, read_logbook_original(source, "fxart/MENU.ROB"));
    KELVA_TRY_ASSIGN(auto rob, source::without_context(im::rob::parse_rob(rob_bytes)));
    const auto* segment = source::find_segment(rob.segments, "SCROLL");
    if (!segment) return Error("logbook: MENU.ROB lacks SCROLL.3D");
    KELVA_TRY_ASSIGN(auto scroll, source::without_context(im::model3d::parse_model3d(segment->data)));

    KELVA_TRY_ASSIGN(auto col_bytes, read_logbook_original(source, "fxart/SALTMERE.COL"));
    KELVA_TRY_ASSIGN(auto col, source::without_context(im::col::parse_col_palette(col_bytes)));
    art.palette.assign(col.entries.begin(), col.entries.end());

    // Each bank a face names is read once, in the order faces first name it.
    startup::menu_export::TextureIndex index;
    std::vector<std::uint16_t> banks_read;
    for (const auto& face : scroll.faces) {
        const auto* ref = std::get_if<im::model3d::TextureRef>(&face.texture_data);
        if (!ref || std::find(banks_read.begin(), banks_read.end(), ref->texture_id) != banks_read.end()) continue;
        banks_read.push_back(ref->texture_id);
        KELVA_TRY_ASSIGN(auto bank_bytes,
                         read_logbook_original(source, fmt::format("fxart/TEXQVB.{:03}", ref->texture_id)));
        KELVA_TRY_ASSIGN(auto bank, source::without_context(im::qvb::parse_qvb(bank_bytes)));
        startup::menu_export::append_bank_textures(ref->texture_id, bank, paper_colours, art.textures, index);
    }

    KELVA_TRY_ASSIGN(std::string system_text, source::read_original_text(source, "SYSTEM.INI"));
    KELVA_TRY_ASSIGN(auto system, source::without_context(im::menu_ini::load_system_ini(system_text)));
    if (!system.system.gui_low_font) return Error("logbook: SYSTEM.INI [system] gui_low_font missing");
    std::string low_font = *system.system.gui_low_font;
    std::replace(low_font.begin(), low_font.end(), '\\', '/');

    for (std::string_view path :
         {std::string_view("fonts/FONTNORS.FNT"), std::string_view("fonts/FONTSELS.FNT"),
          std::string_view("fonts/TAVSEL.FNT"), std::string_view("fonts/FONTNORM.FNT"), std::string_view(low_font)}) {
        KELVA_TRY_ASSIGN(auto font, load_font(source, path));
        art.fonts.push_back(std::move(font));
    }

    KELVA_TRY_ASSIGN(auto sel, style_pair(system.three_dfx.font_sel, "font_sel"));
    KELVA_TRY_ASSIGN(auto norm, style_pair(system.three_dfx.font_norm, "font_norm"));
    KELVA_TRY_ASSIGN(auto used, style_pair(system.three_dfx.font_used, "font_used"));
    art.styles = reader_styles(sel, norm, used);

    std::tie(art.scroll_normals, art.scroll_brightness) = face_lighting(scroll);
    KELVA_TRY_ASSIGN(art.scroll, startup::menu_export::convert_model(scroll, {0.0f, 0.0f, 0.0f}, index, col.entries));

    for (const auto& entry : source.index())
        if (equals_ascii_nocase(entry.name, "CREDITS.TXT")) {
            KELVA_TRY_ASSIGN(auto credits, source::with_context(source.read(entry.name),
                                                                [] { return "logbook: CREDITS.TXT"; }));
            art.credits = parse_credits(credits);
            break;
        }

    art.credits_exported = true;
    KELVA_TRY(validate(art));
    return art;
}

Status export_logbook(const source::OriginalSource& source, source::ExportOutput& output) {
    KELVA_TRY_ASSIGN(auto art, build_logbook(source));
    const std::string text = kelva_base::json::to_compact(art);
    return output.write(logbook_document_path,
                        kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kelva_assets::logbook
