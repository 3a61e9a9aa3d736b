#include "assets/hud_export/hud_export.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <optional>

#include "assets/logbook/logbook_export.hpp"
#include "assets/source/failure_context.hpp"
#include "assets/source/install_index.hpp"
#include "base/digest.hpp"
#include "base/json_record.hpp"
#include "base/utf8.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/keys_ini.hpp"
#include "formats/import/menu_ini/item_ini.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/rob.hpp"
#include "formats/import/ykd.hpp"
#include "text/bitmap_font.hpp"

namespace kelva_assets::hud_export {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
namespace im = olvex::import;

namespace {

constexpr std::string_view kConversionError = "out of range integral type conversion attempted";

std::string_view as_text(kelva_base::Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

kelva_base::Bytes as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An optional "+" or "-" and at least one decimal digit, nothing else.
template <class T>
std::optional<T> decimal(std::string_view text, bool allow_minus) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || (allow_minus && digits.front() == '-'))) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // from_chars takes the minus sign itself, so the digits keep theirs.
    const std::string_view parsed = negative ? text.substr(text.size() - digits.size() - 1) : digits;
    T value{};
    const auto [end, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (ec != std::errc() || end != parsed.data() + parsed.size()) return std::nullopt;
    return value;
}

Result<std::int32_t> to_i32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return Error(std::string(kConversionError));
    return static_cast<std::int32_t>(v);
}

hud::Size size_of(const im::gxa::GxaFrame& frame) { return {frame.width, frame.height}; }

std::vector<hud::Size> sizes_of(const std::vector<im::gxa::GxaFrame>& frames) {
    std::vector<hud::Size> out;
    out.reserve(frames.size());
    for (const auto& f : frames) out.push_back(size_of(f));
    return out;
}

Result<std::vector<im::gxa::GxaFrame>> decode_sheet(const source::ByteBuffer& bytes, std::string_view path) {
    KELVA_TRY_ASSIGN(auto image, source::with_context(im::gxa::parse_gxa(bytes), [&] { return fmt::format("hud: {}", path); }));
    return std::move(image.frames);
}

Result<std::array<std::uint8_t, 2>> alpha_pair(const IniText& ini, std::string_view key) {
    KELVA_TRY_ASSIGN(const std::string value, system_string(ini, "3dfx", key));
    auto style = kelva_text::bitmap_font::parse_text_style(key, value);
    if (const auto* message = std::get_if<std::string>(&style))
        return Error(fmt::format("hud: SYSTEM.INI [3dfx] {}: {}", key, *message));
    const auto& s = std::get<kelva_text::bitmap_font::TextStyle>(style);
    return std::array<std::uint8_t, 2>{s.text_opacity, s.shadow_opacity};
}

// WORLD.INI [world] world_compass[N] = value, by world number.
Result<std::map<std::uint32_t, std::int32_t>> world_compass(const IniText& world) {
    constexpr std::string_view prefix = "world_compass[";
    std::map<std::uint32_t, std::int32_t> out;
    for (const auto& [where, value] : world) {
        const auto& [section, key] = where;
        if (section != "world" || key.size() <= prefix.size() || !key.starts_with(prefix) || key.back() != ']') continue;
        const std::string_view inside = std::string_view(key).substr(prefix.size(), key.size() - prefix.size() - 1);
        const auto number = decimal<std::uint32_t>(inside, false);
        const auto setting = decimal<std::int32_t>(value, true);
        if (!number || !setting) return Error(fmt::format("hud: WORLD.INI [world] {} = {}", key, value));
        out[*number] = *setting;
    }
    return out;
}

// One sheet's frames under the name its pictures carry.
struct Sheet {
    std::string_view name;
    const std::vector<im::gxa::GxaFrame>* frames;
};

}  // namespace

void HudInputs::feed(source::InputFingerprint& f) const {
    f.u32(format);
    for (const auto& file : files) f.bytes(file);
    f.text(dialogue_location);
    f.text(dialogue_digest);
}

Result<source::ByteBuffer> read_hud_file(const source::OriginalSource& source, std::string_view path) {
    const auto context = [&] { return fmt::format("hud: {}", path); };
    KELVA_TRY_ASSIGN(const std::string name, source::with_context(source::normalize_separators(source, path), context));
    return source::with_context(source.read(name), context);
}

Result<std::string> system_string(const IniText& ini, std::string_view section, std::string_view key) {
    const auto it = ini.find(std::pair{std::string(section), std::string(key)});
    if (it == ini.end()) return Error(fmt::format("hud: SYSTEM.INI [{}] {} is missing", section, key));
    return it->second;
}

Result<std::int64_t> system_integer(const IniText& ini, std::string_view section, std::string_view key) {
    KELVA_TRY_ASSIGN(const std::string value, system_string(ini, section, key));
    const auto n = decimal<std::int64_t>(value, true);
    if (!n) return Error(fmt::format("hud: SYSTEM.INI [{}] {}: expected a number, got {}", section, key, value));
    return *n;
}

Result<std::array<std::int32_t, 2>> system_point(const IniText& ini, std::string_view prefix, std::string_view suffix) {
    KELVA_TRY_ASSIGN(const std::int64_t x, system_integer(ini, "system", fmt::format("{}_xco{}", prefix, suffix)));
    KELVA_TRY_ASSIGN(const std::int64_t y, system_integer(ini, "system", fmt::format("{}_yco{}", prefix, suffix)));
    KELVA_TRY_ASSIGN(const std::int32_t x32, to_i32(x));
    KELVA_TRY_ASSIGN(const std::int32_t y32, to_i32(y));
    return std::array<std::int32_t, 2>{x32, y32};
}

Result<std::vector<im::gxa::GxaFrame>> load_frames(kelva_base::Bytes bytes, std::string_view path, std::size_t count) {
    KELVA_TRY_ASSIGN(auto image, source::with_context(im::gxa::parse_gxa(bytes), [&] { return fmt::format("hud: {}", path); }));
    bool equal = image.frames.size() == count;
    for (const auto& frame : image.frames)
        equal = equal && frame.width == image.frames[0].width && frame.height == image.frames[0].height;
    if (!equal) return Error(fmt::format("hud: {}: expected {} equally sized frames", path, count));
    return std::move(image.frames);
}

Result<std::string> dialogue_text(const std::map<std::string, std::string>& catalogue, std::string_view dialogue_file,
                                  std::string_view label) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const auto& [name, text] : catalogue) {
        if (name.size() != 4 || label.size() != 4) continue;
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i) same = same && lower(name[i]) == label[i];
        if (same) return text;
    }
    return Error(fmt::format("hud: {}: no {} text", dialogue_file, label));
}

Status write_frame_png(source::ExportOutput& output, std::string_view file_name, std::uint32_t width,
                       std::uint32_t height, kelva_base::Bytes pixels) {
    if (pixels.size() / 4 < std::uint64_t{width} * height)
        return Error("hud: frame pixel count is invalid");
    return output.write_png(fmt::format("hud/{}", file_name), source::RgbaPicture{pixels, width, height});
}

Status export_hud(const source::OriginalSource& source, source::ExportOutput& output) {
    HudInputs in;
    auto& files = in.files;

    // A. Reading: every input is read and checked before anything is decoded or written.
    KELVA_TRY_ASSIGN(files[0], read_hud_file(source, "SYSTEM.INI"));
    if (!kelva_base::valid_utf8(as_text(files[0]))) return Error("hud: SYSTEM.INI is not UTF-8");
    KELVA_TRY_ASSIGN(const auto settings, source::with_context(im::menu_ini::load_system_ini(as_text(files[0])),
                                                               [] { return "hud: SYSTEM.INI"; }));
    if (!settings.system.item_ini) return Error("hud: SYSTEM.INI [system] item_ini is missing");
    const std::string item_file = *settings.system.item_ini;
    KELVA_TRY_ASSIGN(files[1], read_hud_file(source, item_file));
    if (!kelva_base::valid_utf8(as_text(files[1]))) return Error(fmt::format("hud: {} is not UTF-8", item_file));
    KELVA_TRY_ASSIGN(const auto items, source::with_context(im::menu_ini::parse_item_ini(as_text(files[1])),
                                                            [&] { return fmt::format("hud: {}", item_file); }));
    KELVA_TRY_ASSIGN(files[2], read_hud_file(source, "KEYS.INI"));
    KELVA_TRY_ASSIGN(files[3], read_hud_file(source, "WORLD.INI"));
    KELVA_TRY_ASSIGN(files[4], read_hud_file(source, "fxart/INVENTRY.ROB"));
    const std::int32_t scale = settings.system.sphere_object_scale.value_or(0) > 0 ? *settings.system.sphere_object_scale : 256;
    KELVA_TRY_ASSIGN(const IniText system, read_ini_text(files[0], "SYSTEM.INI"));

    if (!items.bitmap_file) return Error(fmt::format("hud: {} bitmap_file missing", item_file));
    KELVA_TRY_ASSIGN(const std::string game_bitmap, system_string(system, "system", "game_bitmap"));
    KELVA_TRY_ASSIGN(files[10], read_hud_file(source, "system/SNUFF.GXA"));
    KELVA_TRY_ASSIGN(files[11], read_hud_file(source, "system/COMPASS2.GXA"));
    KELVA_TRY_ASSIGN(files[12], read_hud_file(source, "system/SCROLL.GXA"));
    KELVA_TRY_ASSIGN(files[13], read_hud_file(source, game_bitmap));
    KELVA_TRY_ASSIGN(files[14], read_hud_file(source, *items.bitmap_file));
    if (!items.bitmap_selected_file) return Error(fmt::format("hud: {} bitmap_selected_file missing", item_file));
    KELVA_TRY_ASSIGN(files[5], read_hud_file(source, *items.bitmap_selected_file));
    KELVA_TRY_ASSIGN(files[6], read_hud_file(source, "system/INVBORDR.GXA"));
    KELVA_TRY_ASSIGN(files[7], read_hud_file(source, "system/INVARROW.GXA"));
    KELVA_TRY_ASSIGN(files[8], read_hud_file(source, "system/MAPMAP.GXA"));
    KELVA_TRY_ASSIGN(files[9], read_hud_file(source, "system/CROSS.GXA"));
    KELVA_TRY_ASSIGN(files[15], read_hud_file(source, "fonts/TAVSEL.FNT"));

    KELVA_TRY_ASSIGN(const std::string ykd_setting, system_string(system, "system", "ykd_filename"));
    KELVA_TRY_ASSIGN(const std::string ykd_name, source::normalize_separators(source, ykd_setting));
    const source::SourceEntry* ykd = source::find_entry(source.index(), ykd_name);
    if (!ykd) return Error("hud: YKD missing");
    in.dialogue_location = ykd->location;
    if (auto digest = source.digest(ykd->name)) {
        in.dialogue_digest = std::move(*digest);
    } else {
        // A source without file metadata: the contents stand in for it.
        KELVA_TRY_ASSIGN(const auto bytes,
                         source::with_context(source.read(ykd->name), [&] { return fmt::format("hud: reading {}", ykd->name); }));
        in.dialogue_digest = kelva_base::blake3_hex(bytes);
    }

    // B. Skip test.
    const std::string fingerprint = source::fingerprint_text(in);
    if (source::text_from_bytes(output.read(kHudFingerprint)) == fingerprint && output.exists(kOverlayDocument) &&
        output.exists(kExamineDocument))
        return {};

    // C. Conversion.
    hud::HudAsset hud;
    KELVA_TRY_ASSIGN(const std::int64_t candle_mode, system_integer(system, "screen", "candle_mode"));
    if (candle_mode < 0 || candle_mode > 2) return Error("hud: SYSTEM.INI [screen] candle_mode: expected 0, 1 or 2");
    hud.candle_mode = static_cast<std::uint8_t>(candle_mode);
    KELVA_TRY_ASSIGN(hud.text_alpha, alpha_pair(system, "font_sel"));
    KELVA_TRY_ASSIGN(hud.player_text_alpha, alpha_pair(system, "font_norm"));
    KELVA_TRY_ASSIGN(hud.used_text_alpha, alpha_pair(system, "font_used"));

    KELVA_TRY_ASSIGN(const auto candle, load_frames(files[10], "system/SNUFF.GXA", 81));
    KELVA_TRY_ASSIGN(const auto compass, load_frames(files[11], "system/COMPASS2.GXA", 32));
    KELVA_TRY_ASSIGN(const auto logbook, load_frames(files[12], "system/SCROLL.GXA", 32));
    KELVA_TRY_ASSIGN(const auto powerup, decode_sheet(files[13], game_bitmap));
    if (powerup.empty() || powerup.size() > 256) return Error(fmt::format("hud: {}: expected 1 to 256 frames", game_bitmap));

    KELVA_TRY_ASSIGN(const IniText world, read_ini_text(files[3], "WORLD.INI"));
    KELVA_TRY_ASSIGN(hud.world_compass, world_compass(world));

    KELVA_TRY_ASSIGN(const auto ykd_bytes,
                     source::with_context(source.read(ykd->name), [&] { return fmt::format("hud: reading {}", ykd->name); }));
    KELVA_TRY_ASSIGN(const auto dialogue,
                     source::with_context(im::ykd::parse_ykd(ykd_bytes), [&] { return fmt::format("hud: {}", ykd->name); }));
    // Labels are raw bytes; the document holds them as text. A later entry wins.
    for (const auto& entry : dialogue.entries)
        hud.labels[im::ini_text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(entry.label.data()), 4))] =
            entry.text;

    KELVA_TRY_ASSIGN(const auto item_frames, decode_sheet(files[14], *items.bitmap_file));
    KELVA_TRY_ASSIGN(const auto selected_frames, decode_sheet(files[5], *items.bitmap_selected_file));
    KELVA_TRY_ASSIGN(const auto border, decode_sheet(files[6], "system/INVBORDR.GXA"));
    KELVA_TRY_ASSIGN(const auto arrows, decode_sheet(files[7], "system/INVARROW.GXA"));
    if (border.empty() || arrows.size() < 2)
        return Error("hud: system/INVBORDR.GXA needs one frame and system/INVARROW.GXA two");
    KELVA_TRY_ASSIGN(const auto map, decode_sheet(files[8], "system/MAPMAP.GXA"));
    KELVA_TRY_ASSIGN(const auto cross, decode_sheet(files[9], "system/CROSS.GXA"));
    if (map.empty() || cross.empty()) return Error("hud: system/MAPMAP.GXA and system/CROSS.GXA need at least one frame");

    KELVA_TRY_ASSIGN(const auto archive, source::with_context(im::rob::parse_rob(files[4]),
                                                              [] { return "hud: fxart/INVENTRY.ROB"; }));
    KELVA_TRY_ASSIGN(const auto examine, build_examine_models(items, archive, source));
    const std::string examine_text = kelva_base::json::to_compact(examine);

    const auto item_sizes = sizes_of(item_frames);
    const auto selected_sizes = sizes_of(selected_frames);
    KELVA_TRY_ASSIGN(auto inventory,
                     build_inventory(items, item_file, ItemSheets{*items.bitmap_file, item_sizes, selected_sizes}, archive, scale));
    hud.inventory = std::move(inventory.inventory);
    hud.items = std::move(inventory.items);

    if (items.start_item_select) {
        if (*items.start_item_select > 65535) return Error(fmt::format("hud: {} initial item ID exceeds u16", item_file));
        hud.selected = static_cast<std::uint16_t>(*items.start_item_select);
    }

    KELVA_TRY_ASSIGN(const auto fnt, source::with_context(im::fnt::parse_fnt(files[15]), [] { return "hud: fonts/TAVSEL.FNT"; }));
    hud.font = kelva_text::bitmap_font::font_from_fnt(fnt);

    if (!kelva_base::valid_utf8(as_text(files[2]))) return Error("hud: KEYS.INI is not UTF-8");
    auto keys = im::keys_ini::parse_keys_ini(as_text(files[2]));
    if (!keys) return Error(fmt::format("hud: KEYS.INI: {}", keys.error().message()));

    KELVA_TRY_ASSIGN(hud.candle, system_point(system, "candle", ""));
    hud.candle_size = size_of(candle[0]);
    KELVA_TRY_ASSIGN(hud.pickup, system_point(system, "pickup", ""));
    KELVA_TRY_ASSIGN(const std::int64_t prompt_y, system_integer(system, "system", "pickup_text_yco"));
    KELVA_TRY_ASSIGN(const std::int32_t prompt_y32, to_i32(prompt_y));
    hud.prompt = {hud.pickup[0], prompt_y32};
    KELVA_TRY_ASSIGN(const std::int64_t ticks, system_integer(system, "game", "ykd_pickup_override_time"));
    if (ticks < 0 || ticks > std::numeric_limits<std::uint32_t>::max()) return Error(std::string(kConversionError));
    hud.override_ticks = static_cast<std::uint32_t>(ticks);
    KELVA_TRY_ASSIGN(hud.compass, system_point(system, "compass", ""));
    hud.compass_size = size_of(compass[0]);
    KELVA_TRY_ASSIGN(hud.powerup_slots[0], system_point(system, "game", "1"));
    KELVA_TRY_ASSIGN(hud.powerup_slots[1], system_point(system, "game", "2"));
    hud.powerup_sizes = sizes_of(powerup);
    KELVA_TRY_ASSIGN(hud.logbook, system_point(system, "logbook", ""));
    hud.logbook_size = size_of(logbook[0]);

    KELVA_TRY_ASSIGN(const std::int64_t walk_mode, system_integer(system, "kelva", "walk_mode"));
    KELVA_TRY_ASSIGN(const std::int64_t auto_defend, system_integer(system, "kelva", "auto_defend"));
    hud.walk_mode = walk_mode != 0;
    hud.auto_defend = auto_defend != 0;

    const std::array<std::array<std::string_view, 2>, 2> notice_labels = {{{"#wof", "#won"}, {"#dof", "#don"}}};
    for (std::size_t pair = 0; pair < 2; ++pair)
        for (std::size_t side = 0; side < 2; ++side) {
            KELVA_TRY_ASSIGN(hud.notices[pair][side], dialogue_text(hud.labels, ykd->name, notice_labels[pair][side]));
        }

    if (items.start_item_list)
        for (const std::uint32_t n : *items.start_item_list) {
            if (n > 65535) return Error("hud: starting item ID exceeds u16");
            hud.start_items.push_back(static_cast<std::uint16_t>(n));
        }
    hud.bindings = im::keys_ini::keys_entry_binding(*keys);
    hud.inventory_screen = {size_of(border[0]), size_of(arrows[0]), size_of(arrows[1])};
    hud.island_map = {size_of(map[0]), sizes_of(cross)};
    hud.torch_time = items.torch_time;

    // D. Writing: the stale fingerprint goes first, so a run that stops part-way converts again next time.
    KELVA_TRY(output.remove(kHudFingerprint));
    const Sheet sheets[] = {{"candle", &candle},   {"compass", &compass},         {"logbook", &logbook},
                            {"powerup", &powerup}, {"item", &item_frames},        {"selected", &selected_frames},
                            {"invbordr", &border}, {"invarrow", &arrows},         {"mapmap", &map},
                            {"cross", &cross}};
    for (const Sheet& sheet : sheets)
        for (std::size_t i = 0; i < sheet.frames->size(); ++i) {
            const auto& frame = (*sheet.frames)[i];
            KELVA_TRY(write_frame_png(output, fmt::format("{}-{:02}.png", sheet.name, i), frame.width, frame.height,
                                      frame.rgba));
        }
    const std::string hud_text = kelva_base::json::to_compact(hud);
    KELVA_TRY(output.write(kOverlayDocument, as_bytes(hud_text)));
    KELVA_TRY(output.write(kExamineDocument, as_bytes(examine_text)));
    return output.write(kHudFingerprint, as_bytes(fingerprint));
}

}  // namespace kelva_assets::hud_export

namespace kelva_assets {

kelva_base::Status export_hud_and_logbook(const std::filesystem::path& install_root, const std::filesystem::path& cache_root) {
    const install::GameInstall install{install_root};
    KELVA_TRY_ASSIGN(const auto index, source::index_install(install));
    KELVA_TRY_ASSIGN(auto cache, source::CacheFolder::open(install, cache_root));
    KELVA_TRY(logbook::export_logbook(index, cache));
    return hud_export::export_hud(index, cache);
}

}  // namespace kelva_assets
