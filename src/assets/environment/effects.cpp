#include "assets/environment/effects.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "assets/environment/bank.hpp"
#include "assets/environment/builders.hpp"
#include "formats/import/kvx/kvx_queries.hpp"

namespace kelva_assets::environment {

using kelva_base::Error;
using kelva_base::Result;
namespace kvx = olvex::import::kvx;

namespace {

constexpr std::uint16_t kFlat = 76, kFlatSetTexture = 77, kFlatLikeStatic = 80, kFlatAnimate = 81;

std::optional<std::int32_t> constant(const kelva_vrel::Call& call, std::size_t i) {
    if (i >= call.arguments.size() || call.arguments[i].kind != kelva_vrel::Value::Kind::Integer) return std::nullopt;
    return call.arguments[i].value;
}

void take_call(const kelva_vrel::Call& call, std::set<std::uint16_t>& keys) {
    std::optional<std::uint16_t> key;
    const std::uint16_t fn = kelva_vrel::raw(call.function);
    if (fn == kFlat || fn == kFlatLikeStatic || fn == kFlatAnimate) {
        if (auto a = constant(call, 0)) key = static_cast<std::uint16_t>(*a);
    } else if (fn == kFlatSetTexture) {
        auto a = constant(call, 0), b = constant(call, 1);
        if (a && b) key = static_cast<std::uint16_t>((static_cast<std::uint32_t>(*a) * 128u) | (static_cast<std::uint32_t>(*b) & 7u));
    }
    if (key && *key >= 1 && *key <= 65534) keys.insert(*key);
}

}  // namespace

std::set<std::uint16_t> flat_texture_keys(std::span<const kelva_vrel::Program* const> programs) {
    std::set<std::uint16_t> keys;
    for (const kelva_vrel::Program* program : programs)
        for (const auto& [number, step] : program->steps) {
            if (const auto* c = std::get_if<kelva_vrel::op::CallOp>(&step.operation)) take_call(c->call, keys);
            else if (const auto* o = std::get_if<kelva_vrel::op::ObjectCall>(&step.operation)) take_call(o->call, keys);
        }
    return keys;
}

Result<Effects> export_effect_images(const kelva_assets::source::OriginalSource& source,
                                     const olvex::import::menu_ini::SystemSection& system, const kvx::KvxMap& map,
                                     const olvex::import::qvb::Palette& palette,
                                     std::optional<std::int16_t> ambient_brightness,
                                     const std::set<std::uint16_t>& script_ids) {
    if (!system.max_effects) return Error("SYSTEM.INI [system] max_effects missing");
    if (!system.disable_effects) return Error("SYSTEM.INI [system] disable_effects missing");
    Effects effects;
    effects.capacity = *system.max_effects > 0 ? static_cast<std::uint32_t>(*system.max_effects) : 0;
    effects.disabled = *system.disable_effects;
    effects.ambient_brightness = ambient_brightness;
    if (effects.capacity != 0 && !effects.disabled) {
        std::vector<std::uint16_t> ids(std::begin(kBuiltInEffectImages), std::end(kBuiltInEffectImages));
        for (const auto& section : map.sections)
            if (const auto* objects = section.records_as<kvx::MpobRecord>())
                for (const auto& o : *objects)
                    if (o.object_type == 3) ids.push_back(o.texture_word);
        ids.insert(ids.end(), script_ids.begin(), script_ids.end());
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

        // Ids come sorted, so each bank is read and its directory walked once.
        std::optional<std::uint16_t> loaded_bank;
        kelva_assets::source::ByteBuffer bank;
        std::vector<BankEntry> entries;
        std::string path;
        for (const std::uint16_t id : ids) {
            const std::uint16_t bank_number = id >> 7;
            const std::uint16_t image_index = id & 127;
            if (loaded_bank != bank_number) {
                path = fmt::format("fxart/TEXQVB.{:03}", bank_number);
                KELVA_TRY_ASSIGN(bank, kelva_assets::source::read_original(source, path));
                auto dir = read_bank_directory(bank);
                if (!dir) return std::move(dir).error().context(path);
                entries = std::move(*dir);
                loaded_bank = bank_number;
            }
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [&](const BankEntry& e) { return e.image == image_index; });
            if (found == entries.end()) return Error(fmt::format("{}: effect image {} missing", path, image_index));
            auto image = read_bank_image(entries, bank, static_cast<std::size_t>(found - entries.begin()));
            if (!image) return std::move(image).error().context(fmt::format("{}: image {}", path, image_index));
            EffectImage out;
            if (const auto* attr = kvx::find_flat_attribute(map, id)) {
                out.flags = attr->flags | 1;
                out.alpha = static_cast<std::uint16_t>(attr->alpha_byte + 1);
            }
            const auto last = static_cast<std::uint32_t>(image->frames.size());
            KELVA_TRY_ASSIGN(out.frames, effect_frames(path, *image, palette, 0, last));
            out.name = image->name;
            out.size = {image->width, image->height};
            out.texture_scale = image->texture_scale == 0 ? 256 : image->texture_scale;
            out.delay_ms = static_cast<std::int16_t>(image->header_word_16);
            effects.images.emplace(id, std::move(out));
        }
    }
    KELVA_TRY(validate_effect_images(effects));
    return effects;
}

}  // namespace kelva_assets::environment
