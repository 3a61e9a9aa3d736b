#include "assets/startup/menu_export.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "assets/menu/book.hpp"
#include "assets/script/settings.hpp"
#include "assets/sound/bank.hpp"
#include "assets/source/failure_context.hpp"
#include "assets/source/fingerprint.hpp"
#include "assets/source/install_index.hpp"
#include "assets/source/orderings.hpp"
#include "base/json_record.hpp"
#include "base/utf8.hpp"
#include "formats/import/col.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/fnt/fnt_ttf.hpp"
#include "formats/import/gxa.hpp"
#include "formats/import/keys_ini.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/menu_settings.hpp"
#include "formats/import/rob.hpp"
#include "formats/import/world_ini.hpp"

namespace kelva_assets::startup::menu_export {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
using kelva_base::json::Usize;
namespace im = olvex::import;

namespace {

constexpr std::size_t kNameCharacters = 15;

}  // namespace

void append_bank_textures(std::uint16_t bank, const olvex::import::qvb::TextureBank& images, const Palette& palette,
                          std::vector<menu::PageTexture>& textures, TextureIndex& index) {
    for (std::size_t n = 0; n < images.size(); ++n) {
        const auto& image = images[n];
        index[{bank, static_cast<std::uint16_t>(n)}] = textures.size();
        menu::PageTexture t;
        t.width = image.width;
        t.height = image.height;
        t.indices = image.pixels;
        const std::size_t count = std::size_t{image.width} * image.height;
        t.rgba.resize(count * 4);
        for (std::size_t p = 0; p < count; ++p) {
            // A short base frame leaves the rest at index 0.
            const std::uint8_t i = p < image.pixels.size() ? image.pixels[p] : 0;
            t.rgba[p * 4] = palette[i][0];
            t.rgba[p * 4 + 1] = palette[i][1];
            t.rgba[p * 4 + 2] = palette[i][2];
            t.rgba[p * 4 + 3] = i == 0 ? 0 : 255;
        }
        textures.push_back(std::move(t));
    }
}

Result<std::pair<std::vector<menu::PageTexture>, TextureIndex>> texture_table(
    const std::map<std::uint16_t, std::vector<std::uint8_t>>& banks, const Palette& palette) {
    std::pair<std::vector<menu::PageTexture>, TextureIndex> out;
    for (const auto& [bank, bytes] : banks) {
        KELVA_TRY_ASSIGN(auto images, source::with_context(olvex::import::qvb::parse_qvb(bytes), [&] {
                             return fmt::format("menu: TEXQVB.{:03}", bank);
                         }));
        append_bank_textures(bank, images, palette, out.first, out.second);
    }
    return out;
}

Result<std::vector<menu::MenuPicture>> widget_frames(kelva_base::Bytes gxa) {
    KELVA_TRY_ASSIGN(auto image,
                     source::with_context(olvex::import::gxa::parse_gxa(gxa), [] { return "menu: widget GXA"; }));
    std::vector<menu::MenuPicture> out;
    for (auto& frame : image.frames) out.push_back({frame.width, frame.height, std::move(frame.rgba)});
    return out;
}

Result<kelva_text::bitmap_font::Font> fnt_font(kelva_base::Bytes fnt) {
    KELVA_TRY_ASSIGN(auto parsed,
                     source::with_context(olvex::import::fnt::parse_fnt(fnt), [] { return "menu: FNT font"; }));
    return kelva_text::bitmap_font::font_from_fnt(parsed);
}

Result<std::array<std::uint8_t, 2>> font_style(const std::optional<std::pair<std::int32_t, std::int32_t>>& value,
                                               std::string_view name) {
    if (!value) return Error(fmt::format("menu: SYSTEM.INI [3dfx] {} missing", name));
    if (value->first < 0 || value->first > 255) return Error(fmt::format("menu: {} colour factor outside 0..255", name));
    if (value->second < 0 || value->second > 255) return Error(fmt::format("menu: {} alpha outside 0..255", name));
    return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(value->first), static_cast<std::uint8_t>(value->second)};
}

std::string cut_characters(std::string text, std::size_t count) {
    // Count characters by their lead bytes so a multi-byte character stays whole.
    std::size_t chars = 0, cut = 0;
    for (; cut < text.size(); ++cut)
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && chars++ == count) break;
    text.resize(cut);
    return text;
}

Result<std::vector<std::string>> defined_key_names(std::vector<std::optional<std::string>> entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) return Error(fmt::format("menu: KEYS.INI [defined] key[{}] missing", i));
        out.push_back(cut_characters(std::move(*entries[i]), kNameCharacters));
    }
    return out;
}

Result<menu::MenuModel> convert_model(const olvex::import::model3d::Model3d& model, std::array<float, 3> position,
                                      const TextureIndex& index, const Palette& palette) {
    namespace m3 = olvex::import::model3d;
    menu::MenuModel out;
    out.position = position;
    for (const auto& face : model.faces) {
        menu::MenuModelFace f;
        if (const auto* ref = std::get_if<m3::TextureRef>(&face.texture_data)) {
            const auto it = index.find({ref->texture_id, ref->image_id});
            if (it == index.end())
                return Error(fmt::format("menu: missing TEXQVB.{} image {}", ref->texture_id, ref->image_id));
            f.texture = kelva_base::json::Usize{it->second};
        } else {
            const auto& c = palette[std::get<m3::SolidColor>(face.texture_data).index];
            f.color = {c[0], c[1], c[2], 255};
        }
        for (const auto& corner : face.corners)
            f.corners.push_back({corner.vertex_index,
                                 {static_cast<float>(corner.u) * 0.0625f, static_cast<float>(corner.v) * 0.0625f}});
        out.faces.push_back(std::move(f));
    }
    out.frames.assign(model.frame_vertices.begin(), model.frame_vertices.end());
    return out;
}

Result<std::uint64_t> entry_texture(std::uint32_t page, const PageSlots& slots, const TextureIndex& index,
                                    std::size_t slot) {
    const auto& s = slots.at(slot);
    if (!s) return Error("menu: undefined page texture slot");
    const auto it = index.find({s->texture_set, s->texture_index});
    if (it == index.end())
        return Error(fmt::format("menu: page {}: missing TEXQVB.{} image {}", page, s->texture_set, s->texture_index));
    return it->second;
}

Result<std::vector<Usize>> page_surfaces(std::uint32_t page, const PageSlots& slots, const TextureIndex& index) {
    std::vector<Usize> out;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        if (!slots[slot]) continue;
        KELVA_TRY_ASSIGN(const std::uint64_t texture, entry_texture(page, slots, index, slot));
        out.push_back(Usize{texture});
    }
    return out;
}

bool action_implemented(std::int32_t action) {
    switch (action) {
        case -2: case -1: case 2: case 3: case 4: case 10: case 400: case 500: case 504: case 505:
            return true;
        default:
            break;
    }
    return (action >= 300 && action <= 305) || (action >= 405 && action <= 407) || (action >= 600 && action <= 603) ||
           action == 700 || (action >= 710 && action <= 724);
}

Result<menu::MenuPage> build_page(std::uint32_t number, const im::menu_ini::MenuPage& page, bool force_movies,
                                  const TextureIndex& index) {
    menu::MenuPage out;
    for (const auto& e : page.entries) {
        menu::MenuEntry entry;
        entry.item.text = e.text;
        entry.item.action = e.action;
        entry.item.selectable = e.selectable;
        entry.item.grayed = e.grayed;
        entry.item.implemented = action_implemented(e.action);
        // The movie page hides its movie actions unless MENU.INI forces them.
        entry.item.visible = !(number == 3 && e.action >= 302 && e.action <= 305) || force_movies;
        entry.position = {e.text_x, e.text_y};
        entry.output_position = {e.output_x, e.output_y};
        entry.justify = e.justify;
        entry.output_justify = e.output_justify;
        entry.slider = {e.slider_min, e.slider_max};
        KELVA_TRY_ASSIGN(const std::uint64_t texture, entry_texture(number, page.texture_slots, index, e.texture));
        entry.texture = Usize{texture};
        out.entries.push_back(std::move(entry));
    }

    std::size_t start = 0;
    if (number == 5) {
        for (std::size_t i = 0; i < out.entries.size(); ++i)
            if (out.entries[i].item.action == 504) {
                start = i;
                break;
            }
    } else {
        for (std::size_t i = 0; i < page.entries.size(); ++i)
            if (page.entries[i].is_default) {
                start = i;
                break;
            }
    }
    const std::size_t n = out.entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (start + k) % n;
        const auto& item = out.entries[i].item;
        if (item.visible && item.selectable && !item.grayed && !item.text.empty()) {
            out.selected = Usize{i};
            break;
        }
    }

    KELVA_TRY_ASSIGN(out.surfaces, page_surfaces(number, page.texture_slots, index));
    return out;
}

Result<std::vector<std::uint8_t>> read_menu_file(const source::OriginalSource& source, std::string_view path) {
    return source::with_context(source::read_original(source, path), [&] { return fmt::format("menu: {}", path); });
}

namespace {

struct ModelRow {
    const char* segment;
    std::array<float, 3> position;
};
constexpr std::array<ModelRow, 5> kModelTable = {{
    {"MENUA001", {384.0f, 28.0f, 396.0f}},
    {"MB_PG01", {384.0f, 28.0f, 390.0f}},
    {"MB_TABLE", {150.0f, -72.0f, 550.0f}},
    {"MB_PG02", {384.0f, 28.0f, 392.0f}},
    {"MB_PG03", {384.0f, 28.0f, 394.0f}},
}};

constexpr std::array<const char*, 4> kBookFonts = {"fonts/FONTNORM.FNT", "fonts/FONTSEL.FNT", "fonts/FONTNORS.FNT",
                                                   "fonts/FONTSELS.FNT"};
constexpr std::array<const char*, 3> kWidgets = {"system/MM_CHECK.GXA", "system/MM_SLIDE.GXA", "system/MM_MOVIE.GXA"};

using Bytes = std::vector<std::uint8_t>;

// Everything the book is made from, fed to the fingerprint in this order.
struct MenuInputs {
    Bytes menu_ini, world_ini, transition, tavsel, minimenu, keys_ini, system_ini, menu_rob, palette;
    std::array<Bytes, 4> fonts;
    std::array<Bytes, 3> widgets;
    std::map<std::uint16_t, Bytes> banks;

    void feed(source::InputFingerprint& f) const {
        f.u32(kMenuFormat);
        for (const Bytes* b : {&menu_ini, &world_ini, &transition, &tavsel, &minimenu, &keys_ini, &system_ini,
                               &menu_rob, &palette})
            f.bytes(*b);
        for (const Bytes& b : fonts) f.bytes(b);
        f.byte_list(widgets);
        f.bank_map(banks);
    }
};

std::string_view as_text(const Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Result<std::string_view> utf8_text(const Bytes& bytes, std::string_view file) {
    const std::string_view text = as_text(bytes);
    if (!kelva_base::valid_utf8(text)) return Error(fmt::format("menu: {} is not UTF-8", file));
    return text;
}

Status add_bank(const source::OriginalSource& source, std::uint16_t bank, std::map<std::uint16_t, Bytes>& banks) {
    if (banks.contains(bank)) return {};
    KELVA_TRY_ASSIGN(auto bytes, read_menu_file(source, fmt::format("fxart/TEXQVB.{}", source::bank_text(bank))));
    banks.emplace(bank, std::move(bytes));
    return {};
}

Status write_text(source::ExportOutput& target, std::string_view path, std::string_view text) {
    return target.write(path, kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

Status export_book(const source::OriginalSource& source, source::ExportOutput& target) {
    KELVA_TRY(source::with_context(sound::write_sound_bank(source, target), [] { return "menu: preparing sound cues"; }));

    MenuInputs in;
    KELVA_TRY_ASSIGN(in.menu_ini, read_menu_file(source, "MENU.INI"));
    KELVA_TRY_ASSIGN(in.world_ini, read_menu_file(source, "WORLD.INI"));

    // The new game's world, marker and transition artwork.
    KELVA_TRY_ASSIGN(const std::string_view world_text, utf8_text(in.world_ini, "WORLD.INI"));
    KELVA_TRY_ASSIGN(const auto start, im::world_ini::world_start(world_text));
    const auto worlds = im::world_ini::parse_world_ini(world_text);
    if (std::none_of(worlds.entries.begin(), worlds.entries.end(),
                     [&](const auto& w) { return w.id == start.start_world; }))
        return Error(fmt::format("menu: WORLD.INI start_world {} has no map/palette entry", start.start_world));
    if (!start.flash_filename) return Error("menu: WORLD.INI new-game transition artwork is missing");
    const std::string& artwork = *start.flash_filename;
    KELVA_TRY_ASSIGN(in.transition, read_menu_file(source, artwork));
    KELVA_TRY_ASSIGN(auto transition, source::with_context(im::gxa::parse_gxa(in.transition), [&] {
                         return fmt::format("menu: transition artwork {}", artwork);
                     }));
    if (transition.frames.empty() || std::any_of(transition.frames.begin(), transition.frames.end(), [](const auto& f) {
            return f.width != 640 || f.height != 480;
        }))
        return Error(fmt::format("menu: transition artwork {}: expected 640x480 frames", artwork));

    KELVA_TRY_ASSIGN(in.tavsel, read_menu_file(source, "fonts/TAVSEL.FNT"));
    KELVA_TRY_ASSIGN(in.minimenu, read_menu_file(source, "system/MINIMENU.GXA"));

    // MENU.INI pages; the page-5 entries 501 to 503 are not offered.
    KELVA_TRY_ASSIGN(const std::string_view menu_text, utf8_text(in.menu_ini, "MENU.INI"));
    KELVA_TRY_ASSIGN(const bool force_movies, im::menu_ini::parse_menu_force_movies(menu_text));
    std::array<im::menu_ini::MenuPage, 8> pages;
    for (std::uint32_t n = 0; n < pages.size(); ++n) {
        KELVA_TRY_ASSIGN(pages[n], im::menu_ini::parse_menu_page(menu_text, n));
    }
    std::erase_if(pages[5].entries, [](const auto& e) { return e.action >= 501 && e.action <= 503; });

    KELVA_TRY_ASSIGN(in.keys_ini, read_menu_file(source, "KEYS.INI"));
    KELVA_TRY_ASSIGN(const std::string_view keys_text, utf8_text(in.keys_ini, "KEYS.INI"));
    KELVA_TRY_ASSIGN(auto keys, im::keys_ini::parse_keys_ini(keys_text));

    KELVA_TRY_ASSIGN(in.system_ini, read_menu_file(source, "SYSTEM.INI"));
    KELVA_TRY_ASSIGN(const std::string_view system_text, utf8_text(in.system_ini, "SYSTEM.INI"));
    constexpr auto clock_context = [] { return "menu: SYSTEM.INI clock settings"; };
    KELVA_TRY_ASSIGN(const auto system, source::with_context(im::menu_ini::load_system_ini(system_text), clock_context));
    KELVA_TRY_ASSIGN(const auto clock, source::with_context(script::build_clock_settings(system), clock_context));
    KELVA_TRY_ASSIGN(const auto settings, im::menu_settings::parse_menu_settings(system_text));
    preferences::MenuPreferences defaults;
    defaults.values = {{504, settings.dialog_print_text ? 1 : 0},
                       {505, settings.smk_interlace ? 1 : 0},
                       {601, settings.volume},
                       {602, settings.redbook_volume},
                       {603, settings.dialog_use_speech ? 1 : 0}};
    defaults.bindings = im::keys_ini::keys_entry_binding(keys);

    KELVA_TRY_ASSIGN(in.menu_rob, read_menu_file(source, "fxart/MENU.ROB"));
    KELVA_TRY_ASSIGN(in.palette, read_menu_file(source, "fxart/SALTMERE.COL"));
    for (std::size_t i = 0; i < kBookFonts.size(); ++i) {
        KELVA_TRY_ASSIGN(in.fonts[i], read_menu_file(source, kBookFonts[i]));
    }
    for (std::size_t i = 0; i < kWidgets.size(); ++i) {
        KELVA_TRY_ASSIGN(in.widgets[i], read_menu_file(source, kWidgets[i]));
    }

    // The book's models, and the banks their faces draw from.
    KELVA_TRY_ASSIGN(const auto rob, source::with_context(im::rob::parse_rob(in.menu_rob), [] { return "menu: MENU.ROB"; }));
    std::vector<im::model3d::Model3d> models;
    for (const ModelRow& row : kModelTable) {
        const auto* segment = source::find_segment(rob.segments, row.segment);
        if (!segment) return Error(fmt::format("menu: MENU.ROB model {} missing", row.segment));
        KELVA_TRY_ASSIGN(auto model, source::with_context(im::model3d::parse_model3d(segment->data), [&] {
                             return fmt::format("menu: MENU.ROB model {}", row.segment);
                         }));
        const std::size_t vertices = model.header.vertex_count;
        if (model.frame_vertices.empty() || model.frame_vertices.size() != model.header.num_frames ||
            std::any_of(model.frame_vertices.begin(), model.frame_vertices.end(),
                        [&](const auto& frame) { return frame.size() != vertices; }))
            return Error(fmt::format("menu: MENU.ROB model {} has incomplete frames", row.segment));
        for (const auto& face : model.faces) {
            for (const auto& corner : face.corners)
                if (corner.vertex_index >= vertices)
                    return Error(fmt::format("menu: MENU.ROB model {} invalid face vertex", row.segment));
            if (const auto* ref = std::get_if<im::model3d::TextureRef>(&face.texture_data))
                KELVA_TRY(add_bank(source, ref->texture_id, in.banks));
        }
        models.push_back(std::move(model));
    }
    for (const auto& page : pages)
        for (const auto& slot : page.texture_slots)
            if (slot) KELVA_TRY(add_bank(source, slot->texture_set, in.banks));

    const std::string fingerprint = source::fingerprint_text(in);
    const std::array<std::string_view, 2> documents = {"book.menu", "font.ttf"};
    KELVA_TRY_ASSIGN(const bool current, source::shared_export_up_to_date(target, "menu", fingerprint, documents));
    if (current) return {};

    menu::MenuAsset book;
    KELVA_TRY_ASSIGN(const auto col, source::with_context(im::col::parse_col_palette(in.palette),
                                                          [] { return "menu: SALTMERE.COL"; }));
    KELVA_TRY_ASSIGN(auto table, texture_table(in.banks, col.entries));
    book.textures = std::move(table.first);
    const TextureIndex& index = table.second;
    for (std::uint32_t n = 0; n < pages.size(); ++n) {
        KELVA_TRY_ASSIGN(book.pages[static_cast<std::uint8_t>(n)], build_page(n, pages[n], force_movies, index));
    }
    KELVA_TRY_ASSIGN(book.movies, widget_frames(in.widgets[2]));
    for (auto& movie : book.movies)
        for (std::size_t p = 3; p < movie.rgba.size(); p += 4) movie.rgba[p] = 255;
    KELVA_TRY_ASSIGN(auto minimenu, widget_frames(in.minimenu));
    if (minimenu.empty()) return Error("menu: MINIMENU.GXA has no frames");
    book.confirmation.picture = std::move(minimenu.front());
    KELVA_TRY_ASSIGN(book.confirmation.font, fnt_font(in.tavsel));
    KELVA_TRY_ASSIGN(book.confirmation.styles[0], font_style(system.three_dfx.font_norm, "font_norm"));
    KELVA_TRY_ASSIGN(book.confirmation.styles[1], font_style(system.three_dfx.font_sel, "font_sel"));
    for (auto& frame : transition.frames)
        book.new_game.loading.push_back({frame.width, frame.height, std::move(frame.rgba)});
    book.new_game.world = start.start_world;
    book.new_game.marker = start.start_marker;
    KELVA_TRY_ASSIGN(book.new_game.font, fnt_font(in.tavsel));
    for (std::size_t i = 0; i < models.size(); ++i) {
        KELVA_TRY_ASSIGN(auto model, convert_model(models[i], kModelTable[i].position, index, col.entries));
        book.models.push_back(std::move(model));
    }
    book.palette.assign(col.entries.begin(), col.entries.end());
    for (std::size_t i = 0; i < in.fonts.size(); ++i) {
        KELVA_TRY_ASSIGN(book.fonts[i], fnt_font(in.fonts[i]));
    }
    KELVA_TRY_ASSIGN(book.checks, widget_frames(in.widgets[0]));
    KELVA_TRY_ASSIGN(book.sliders, widget_frames(in.widgets[1]));
    KELVA_TRY_ASSIGN(book.key_names,
                     defined_key_names(std::vector<std::optional<std::string>>(keys.defined.begin(), keys.defined.end())));
    book.waiting_message = cut_characters(keys.waiting_message, kNameCharacters);
    book.version = kMenuFormat;
    book.clock = clock;
    book.defaults = std::move(defaults);
    book.repeat_seconds = static_cast<float>(settings.menu_traverse_delay) / 18.2f;

    KELVA_TRY(menu::validate_menu(book));

    KELVA_TRY_ASSIGN(const auto fnt, source::without_context(im::fnt::parse_fnt(in.fonts[0])));
    KELVA_TRY_ASSIGN(const auto ttf, source::without_context(im::fnt::bitmap_font_to_ttf(fnt, std::string(kFontFamily))));
    KELVA_TRY(target.write(kFontPath, ttf));
    KELVA_TRY(write_text(target, kBookPath, kelva_base::json::to_compact(book)));
    return write_text(target, "menu/source.txt", fingerprint);
}

}  // namespace kelva_assets::startup::menu_export

namespace kelva_assets::startup {

kelva_base::Status export_menu(const std::filesystem::path& install_root, const std::filesystem::path& cache_root) {
    const install::GameInstall install{install_root};
    KELVA_TRY_ASSIGN(auto index, source::index_install(install));
    KELVA_TRY_ASSIGN(auto cache, source::CacheFolder::open(install, cache_root));
    return menu_export::export_book(index, cache);
}

}  // namespace kelva_assets::startup
