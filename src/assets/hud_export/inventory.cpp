#include "assets/hud_export/inventory.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "assets/source/failure_context.hpp"
#include "assets/source/original_source.hpp"
#include "base/utf8.hpp"
#include "assets/logbook/logbook.hpp"
#include "formats/import/qvb.hpp"

namespace kelva_assets::hud_export {

using kelva_base::Error;
using kelva_base::Result;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

Result<IniText> read_ini_text(kelva_base::Bytes bytes, std::string_view file_name) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!kelva_base::valid_utf8(text)) return Error("hud: " + std::string(file_name) + " is not UTF-8");
    IniText out;
    std::string section;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line.substr(0, line.find(';')));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = fold(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // emplace keeps the first value of a repeated key
        out.emplace(std::pair{section, fold(trim(line.substr(0, eq)))}, std::string(trim(line.substr(eq + 1))));
    }
    return out;
}

std::int32_t round_coordinate(float value) {
    if (std::isnan(value)) return 0;
    const float r = std::nearbyint(value);  // default rounding: ties to even
    if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

Result<olvex::import::model3d::Model3d> inventory_model(const olvex::import::rob::RobArchive& archive,
                                                        const std::string& stem) {
    for (const auto& segment : archive.segments)
        if (source::file_stem(olvex::import::rob::segment_name(segment)) == stem)
            return source::with_context(olvex::import::rob::segment_model(segment), [&] { return "model " + stem; });
    return Error("model " + stem + " absent from INVENTRY.ROB");
}

Result<std::array<std::int32_t, 3>> model_extents(const olvex::import::rob::RobArchive& archive, std::int32_t scale,
                                                  std::string_view model_file) {
    const std::string stem = source::file_stem(model_file);
    KELVA_TRY_ASSIGN(auto model, inventory_model(archive, stem));
    std::array<std::int32_t, 3> high{}, low{};
    for (const auto& v : model.vertices)
        for (int axis = 0; axis < 3; ++axis) {
            const std::int32_t c = round_coordinate(v[axis]);
            if (c >= 0 && c > high[axis]) high[axis] = c;
            if (c < 0 && c < low[axis]) low[axis] = c;
        }
    std::array<std::int32_t, 3> extents{};
    for (int axis = 0; axis < 3; ++axis) {
        const std::string where = "model " + stem + ": axis " + std::to_string(axis);
        if (low[axis] == std::numeric_limits<std::int32_t>::min()) return Error(where + " magnitude overflow");
        const std::int32_t magnitude = -low[axis];
        if (axis == 1) {
            // Both halves are at most 2^31 - 1: the sum may not fit, so it saturates.
            const std::int64_t sum = std::int64_t{high[1]} + magnitude;
            extents[1] = static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
            continue;
        }
        const std::int64_t a = std::int64_t{high[axis]} * scale, b = std::int64_t{magnitude} * scale;
        const auto fits = [](std::int64_t v) {
            return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
        };
        if (!fits(a) || !fits(b)) return Error(where + " scaled extent overflow");
        // Arithmetic shifts, as the game divides by 256.
        extents[axis] = (static_cast<std::int32_t>(a) >> 8) + (static_cast<std::int32_t>(b) >> 8);
    }
    return extents;
}

namespace {

namespace mi = olvex::import::menu_ini;

std::uint16_t narrow(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

Result<std::vector<std::uint16_t>> item_list(const std::optional<std::vector<std::uint32_t>>& list,
                                             std::string_view item_file, std::string_view key, std::uint32_t item) {
    std::vector<std::uint16_t> out;
    if (!list) return out;
    for (const std::uint32_t n : *list) {
        if (n > 65535) return Error(fmt::format("hud: {} {}[{}]: item {} exceeds u16", item_file, key, item, n));
        out.push_back(narrow(n));
    }
    return out;
}

hud::ItemModel model_reference(const std::optional<std::string>& file) {
    if (!file) return hud::Absent{};
    return source::file_stem(*file);
}

}  // namespace

Result<Inventory> build_inventory(const mi::ItemIni& items, std::string_view item_file, const ItemSheets& sheets,
                                  const olvex::import::rob::RobArchive& archive, std::int32_t scale) {
    Inventory out;
    for (const auto& [number, def] : items.items) {
        if (number > 65535) return Error(fmt::format("hud: {} item ID exceeds u16", item_file));
        const std::uint16_t id = narrow(number);
        hud::InventoryItem item;
        const std::pair<std::string_view, const std::optional<std::int32_t>*> counts[] = {
            {"player_total", &def.player_total}, {"total", &def.total}, {"player_max", &def.player_max}};
        for (const auto& [key, value] : counts)
            if (value->value_or(0) < 0)
                return Error(fmt::format("hud: {} {}[{}] must be nonnegative", item_file, key, number));
        item.count = static_cast<std::uint32_t>(def.player_total.value_or(0));
        item.total = static_cast<std::uint32_t>(def.total.value_or(0));
        item.player_max = static_cast<std::uint32_t>(def.player_max.value_or(0));
        item.hidden = def.hide.value_or(false);
        item.flags = def.flags.value_or(0);
        KELVA_TRY_ASSIGN(item.required_items, item_list(def.required_item_list, item_file, "required_item_list", number));
        KELVA_TRY_ASSIGN(item.drop_add_items, item_list(def.drop_add_item_list, item_file, "drop_add_item_list", number));
        KELVA_TRY_ASSIGN(item.add_items, item_list(def.add_item_list, item_file, "add_item_list", number));
        KELVA_TRY_ASSIGN(item.remove_drop_items,
                         item_list(def.remove_drop_item_list, item_file, "remove_drop_item_list", number));
        if (def.type) {
            const std::int32_t kind = def.type->number;
            item.weapon = kind == mi::kItemTypeWeapon;
            if (kind < 0) return Error(fmt::format("hud: {} type[{}] = {} is negative", item_file, number, kind));
            item.item_type = static_cast<std::uint32_t>(kind);
        }
        KELVA_TRY_ASSIGN(item.drop_use_items, item_list(def.drop_use_item_list, item_file, "drop_use_item_list", number));
        item.use_script = def.use_script;
        item.script_instances = def.script_instances.value_or(0);
        item.hand_model = model_reference(def.hand_object_file);
        item.inventory_model = model_reference(def.inventory_object_file);
        if (def.inventory_object_file) {
            KELVA_TRY_ASSIGN(auto extents,
                             source::with_context(model_extents(archive, scale, *def.inventory_object_file), [&] {
                                 return fmt::format("hud: {} inventory_object_file[{}]", item_file, number);
                             }));
            item.inventory_extents = extents;
        }
        item.description = def.description;

        if (!item.hidden) {
            if (!def.bitmap) return Error(fmt::format("hud: {} bitmap[{}] missing", item_file, number));
            const std::uint32_t bitmap = *def.bitmap;
            if (bitmap >= sheets.item.size())
                return Error(fmt::format("hud: {} bitmap[{}] = {} is not in {}", item_file, number, bitmap,
                                         sheets.item_path));
            if (bitmap > 65535) return Error("hud: item bitmap exceeds u16");
            hud::HudItem picture;
            picture.id = id;
            picture.bitmap = narrow(bitmap);
            picture.count = item.count;
            picture.size = sheets.item[bitmap];
            if (bitmap < sheets.selected.size()) picture.selected_size = sheets.selected[bitmap];
            picture.name = def.name;
            out.items.push_back(std::move(picture));
        }
        out.inventory.emplace(id, std::move(item));
    }
    return out;
}

Result<examine::ExamineArtwork> build_examine_models(const mi::ItemIni& items,
                                                     const olvex::import::rob::RobArchive& archive,
                                                     const source::OriginalSource& source) {
    namespace m3 = olvex::import::model3d;
    examine::ExamineArtwork art;
    // Banks parsed so far, and the texture index of each (bank, image) pair.
    std::map<std::uint16_t, olvex::import::qvb::TextureBank> banks;
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::size_t> texture_of;

    for (const auto& [number, def] : items.items) {
        if (!def.inventory_object_file) continue;
        const std::string stem = source::file_stem(*def.inventory_object_file);
        if (art.models.contains(stem)) continue;
        KELVA_TRY_ASSIGN(const m3::Model3d model, inventory_model(archive, stem));
        auto [normals, brightness] = logbook::face_lighting(model);

        examine::ExamineModel out;
        out.radius = static_cast<float>(model.header.radius) * 0.00390625f;
        out.vertices.assign(model.vertices.begin(), model.vertices.end());
        for (std::size_t f = 0; f < model.faces.size(); ++f) {
            const m3::Face& face = model.faces[f];
            examine::ExamineFace ef;
            for (const auto& corner : face.corners) {
                if (corner.vertex_index >= model.vertices.size())
                    return Error(fmt::format("model {}: face {} names a vertex outside the model", stem, f));
                ef.corners.push_back({corner.vertex_index,
                                      {static_cast<float>(corner.u) * 0.0625f, static_cast<float>(corner.v) * 0.0625f}});
            }
            if (const auto* ref = std::get_if<m3::TextureRef>(&face.texture_data)) {
                const std::pair key{ref->texture_id, ref->image_id};
                auto known = texture_of.find(key);
                if (known == texture_of.end()) {
                    auto bank = banks.find(ref->texture_id);
                    if (bank == banks.end()) {
                        const std::string path = fmt::format("fxart/TEXQVB.{:03}", ref->texture_id);
                        const auto context = [&] { return "hud: " + path; };
                        KELVA_TRY_ASSIGN(auto name, source::with_context(source::normalize_separators(source, path), context));
                        KELVA_TRY_ASSIGN(auto bytes, source::with_context(source.read(name), context));
                        KELVA_TRY_ASSIGN(auto parsed, source::with_context(olvex::import::qvb::parse_qvb(bytes), [&] {
                                             return fmt::format("TEXQVB.{:03}", ref->texture_id);
                                         }));
                        bank = banks.emplace(ref->texture_id, std::move(parsed)).first;
                    }
                    if (ref->image_id >= bank->second.size())
                        return Error(fmt::format("model {}: TEXQVB.{:03} image {} absent", stem, ref->texture_id,
                                                 ref->image_id));
                    const auto& image = bank->second[ref->image_id];
                    art.textures.push_back({image.width, image.height, {image.pixels}});
                    known = texture_of.emplace(key, art.textures.size() - 1).first;
                }
                ef.texture = kelva_base::json::Usize{known->second};
            } else {
                ef.solid = std::get<m3::SolidColor>(face.texture_data).index;
            }
            ef.normals.assign(normals[f].begin(), normals[f].end());
            ef.brightness = brightness[f];
            out.faces.push_back(std::move(ef));
        }
        art.models.emplace(stem, std::move(out));
    }
    KELVA_TRY(art.validate());
    return art;
}

}  // namespace kelva_assets::hud_export
