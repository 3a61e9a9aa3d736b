#include "assets/animation_export/export.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "assets/animation/animations.hpp"
#include "assets/animation_export/convert.hpp"
#include "assets/script/program_records.hpp"
#include "assets/script/scripts_builder.hpp"
#include "assets/source/install_texts.hpp"
#include "assets/weapon_geometry/weapons.hpp"
#include "engine/log.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"

namespace kelva_assets::animation_export {

namespace json = kelva_base::json;
namespace kvx = olvex::import::kvx;
using kelva_base::Error;
using kelva_base::Result;

namespace {

constexpr std::string_view kLogTarget = "kelva_assets::animation_export";
constexpr std::string_view kAnimationTags[] = {"RAHD", "RAST", "RASB", "RAVA", "RASC", "RAAN", "RAGR", "RANM"};

// A fixed name field: the bytes before the first NUL.
template <std::size_t N>
std::string name_field(const std::array<std::uint8_t, N>& field) {
    std::string out;
    for (std::uint8_t b : field) {
        if (b == 0) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

using olvex::import::ini_text::ascii_upper;

bool non_empty_array(const json::Value* v) { return v && v->is_array() && !v->as_array().empty(); }

// Members of the metadata stay in byte order at every depth.
void set_sorted(json::Value& object, std::string_view key, json::Value value) {
    object.set(key, std::move(value));
    auto& members = object.as_object();
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

Result<std::set<std::string>> needed_models(const kvx::KvxMap& map, const json::Value& metadata,
                                            const std::set<std::string>& weapon_models,
                                            const std::vector<PlacedModel>& placed) {
    std::set<std::string> needed = weapon_models;
    const json::Value* actors = metadata.find("actors");
    if (!actors || !actors->is_array()) return Error("olvex metadata: missing actors");
    for (const json::Value& actor : actors->as_array()) {
        const json::Value* entries = actor.find("raan_entries");
        if (!entries || !entries->is_array()) continue;
        for (const json::Value& entry : entries->as_array()) {
            const json::Value* path = entry.find("file_path");
            if (!path || !path->is_string()) return Error("RAAN file_path missing");
            needed.insert(source::file_stem(path->as_string()));
        }
    }
    for (const auto& section : map.sections) {
        const auto* records = section.records_as<kvx::MpobRecord>();
        if (!records) continue;
        for (const auto& record : *records) {
            if (record.object_type != 1 || record.is_static == 1) continue;
            const std::string script = name_field(record.script_name);
            for (const json::Value& actor : actors->as_array()) {
                const json::Value* name = actor.find("script_name");
                if (!name || !name->is_string() || name->as_string() != script) continue;
                if (non_empty_array(actor.find("raan_entries"))) continue;
                const std::string stem = source::file_stem(name_field(record.model_name));
                if (!stem.empty()) needed.insert(stem);
                break;
            }
        }
    }
    for (const auto& model : placed)
        if (model.model.header.num_frames > 1) needed.insert(ascii_upper(model.name));
    return needed;
}

Result<AnimationExportResult> export_animations(const kvx::KvxMap& map, const std::vector<PlacedModel>& placed,
                                                const source::OriginalRegistry& registry, std::uint32_t world,
                                                const source::OriginalSource& source, std::string_view scene_file,
                                                source::ExportOutput& target, const ModelLookups& lookups) {
    KELVA_TRY_ASSIGN(const auto definitions, source::read_script_definitions(source));
    json::Value metadata = kvx::kvx_metadata(map, &definitions);

    // The scripts builder reads the weapon archive's bytes from the registry.
    const weapon_geometry::RegistryLookup archive_bytes = [&](std::string_view path) {
        weapon_geometry::ArchiveLookup out;
        for (const auto& [name, entry] : registry.entries) {
            if (!olvex::import::ini_text::equals_ascii_nocase(entry.path.generic_string(), path)) continue;
            if (!entry.bytes) {
                out.state = weapon_geometry::ArchiveLookup::State::NoBytes;
                continue;
            }
            out.state = weapon_geometry::ArchiveLookup::State::Bytes;
            out.bytes = *entry.bytes;
            break;
        }
        return out;
    };
    KELVA_TRY_ASSIGN(const script::Scripts scripts, script::build_scripts(map, source, world, &archive_bytes));
    set_sorted(metadata, "script_content_id", json::Value(scripts.content_id));
    json::Value programs = json::Value::object();
    for (const auto& [key, actor] : scripts.actors) programs.set(key, script::program_value(actor.program));
    set_sorted(metadata, "animation_scripts", std::move(programs));

    const std::string scripts_path = std::filesystem::path(scene_file).replace_extension("scripts").generic_string();
    const std::string scripts_bytes = script::scripts_text(scripts);
    KELVA_TRY(target.write(scripts_path, kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(scripts_bytes.data()),
                                                           scripts_bytes.size())));

    animation::Animations doc;
    doc.world = world;
    for (const auto& section : map.sections) {
        const std::string tag = section.tag_text();
        if (std::find(std::begin(kAnimationTags), std::end(kAnimationTags), tag) == std::end(kAnimationTags)) continue;
        if (!doc.sections.emplace(tag, section.payload).second)
            return Error(fmt::format("world {}: duplicate animation section {}", world, tag));
    }

    AnimationExportResult result;
    for (const auto& [number, weapon] : scripts.weapons) {
        result.weapon_models.insert(weapon.hand_model);
        result.weapon_models.insert(weapon.hilt_model);
    }
    KELVA_TRY_ASSIGN(const std::set<std::string> needed, needed_models(map, metadata, result.weapon_models, placed));
    doc.metadata = std::move(metadata);
    if (!result.weapon_models.empty()) {
        KELVA_TRY_ASSIGN(std::string archive, weapon_geometry::weapon_archive_path(source, static_cast<std::int32_t>(world)));
        result.weapon_archive = std::move(archive);
    }

    for (const std::string& name : needed) {
        auto model = result.weapon_models.contains(name) ? lookups.archive(name, registry, result.weapon_archive)
                                                         : lookups.resolve(name, placed, registry);
        auto converted = model ? convert_model(*model) : Result<animation::AnimationModel>(model.error());
        if (converted)
            doc.models.emplace(name, std::move(*converted));
        else
            doc.unsupported.emplace(name, fmt::format("world {}: {}", world, converted.error().chained()));
    }
    KELVA_TRY(animation::validate(doc));

    const std::string animations_path =
        std::filesystem::path(scene_file).replace_extension("animations").generic_string();
    if (!doc.unsupported.empty())
        kelva_engine::log_warn(kLogTarget, "world {}: {} unsupported animation models; details in {}", world,
                               doc.unsupported.size(), animations_path);
    const std::string text = animation::animations_text(doc);
    KELVA_TRY(target.write(animations_path,
                           kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    return result;
}

}  // namespace kelva_assets::animation_export
