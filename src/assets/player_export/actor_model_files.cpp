#include "assets/player_export/actor_model_files.hpp"

#include <filesystem>
#include <tuple>

#include <fmt/core.h>

#include "assets/animation/lookups.hpp"
#include "assets/animation_export/model_lookup.hpp"
#include "base/json.hpp"
#include "formats/gltf/world_conversion.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"

namespace kelva_assets::player_export {

namespace json = kelva_base::json;
using kelva_base::Error;
using kelva_base::Result;
using olvex::import::kvx::positioning::PlacedModel;

namespace {

constexpr std::string_view kPlayer = "KELVA";

struct Variant {
    std::string name;
    std::optional<std::uint16_t> texture_set;
    // Name bytes, then no set before any set, then the set ascending.
    bool operator<(const Variant& o) const {
        return std::tie(name, texture_set) < std::tie(o.name, o.texture_set);
    }
};

// Last path component (either separator), cut before its last '.', upper-cased;
// only letters, digits and '_' may name a model file.
Result<std::string> frame_source_name(std::string_view actor, std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    std::string_view stem = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (const auto dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
    bool valid = !stem.empty();
    std::string out(stem);
    for (char& c : out) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') valid = false;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (!valid)
        return Error(fmt::format("{}: invalid frame-source name {}", actor, json::to_compact(json::Value(stem))));
    return out;
}

// Weapon names come from the scripts as written; they name an output file, so
// they must not reach outside the models folder.
kelva_base::Status check_weapon_name(std::string_view name) {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return Error(fmt::format("unsafe model name {}", json::to_compact(json::Value(name))));
    return {};
}

}  // namespace

Result<std::map<std::string, float>> export_actor_models(const ActorModelInputs& inputs, std::string_view scene_file,
                                                         source::ExportOutput& output) {
    return export_actor_model_files(olvex::import::kvx::kvx_metadata(*inputs.map, nullptr), inputs, scene_file,
                                    output);
}

Result<std::map<std::string, float>> export_actor_model_files(const json::Value& metadata,
                                                              const ActorModelInputs& inputs,
                                                              std::string_view scene_file,
                                                              source::ExportOutput& output) {
    const json::Value* actors = metadata.find("actors");
    if (!actors || !actors->is_array()) return Error("actor models: missing actors");

    std::set<Variant> variants;
    std::set<std::string> player_sources;
    for (const json::Value& actor : actors->as_array()) {
        const json::Value* script_name = actor.is_object() ? actor.find("script_name") : nullptr;
        const std::string name(script_name && script_name->is_string() ? script_name->as_string() : std::string_view("unnamed actor"));
        const json::Value* entries = actor.is_object() ? actor.find("raan_entries") : nullptr;
        if (!entries || !entries->is_array()) {
            if (name == kPlayer) return Error("KELVA: missing frame sources");
            continue;
        }
        KELVA_TRY_ASSIGN(const std::optional<std::uint16_t> texture_set, animation::raex_texture_id(actor));
        for (const json::Value& entry : entries->as_array()) {
            const json::Value* path = entry.is_object() ? entry.find("file_path") : nullptr;
            if (!path || !path->is_string()) return Error(fmt::format("{}: missing frame-source path", name));
            KELVA_TRY_ASSIGN(std::string source_name, frame_source_name(name, path->as_string()));
            if (name == kPlayer) player_sources.insert(source_name);
            variants.insert({std::move(source_name), texture_set});
        }
    }
    for (const std::string& weapon : inputs.weapon_models) variants.insert({weapon, std::nullopt});

    const std::filesystem::path folder = std::filesystem::path(scene_file).replace_extension("player-models");
    std::map<std::string, float> radii;
    for (const Variant& variant : variants) {
        const bool weapon = inputs.weapon_models.contains(variant.name);
        Result<olvex::import::model3d::Model3d> loaded = Error("no model");
        if (weapon) {
            if (auto st = check_weapon_name(variant.name); !st)
                return st.error().context(fmt::format("weapon model {}", variant.name));
            loaded = animation_export::archive_model(variant.name, *inputs.registry, inputs.weapon_archive);
            if (!loaded) return loaded.error().context(fmt::format("weapon model {}", variant.name));
        } else {
            loaded = animation_export::resolve_model(variant.name, *inputs.scene_models, *inputs.registry);
            if (!loaded) return loaded.error().context(fmt::format("actor model {}", variant.name));
        }
        // The look-ups hand back a copy: the texture set below never reaches the scene's model.
        olvex::import::model3d::Model3d model = std::move(*loaded);
        // Taken before the texture set, which must not change it.
        if (player_sources.contains(variant.name))
            radii[variant.name] = static_cast<float>(model.header.radius) * 0.00390625f;
        if (variant.texture_set) olvex::import::kvx::positioning::apply_texture_override(model, *variant.texture_set);

        PlacedModel placed;
        placed.model = std::move(model);
        placed.name = variant.name;
        placed.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        olvex::gltf::ConversionSettings settings{inputs.textures, inputs.palette->flat(), false};
        auto document = olvex::gltf::convert_world_lights({placed}, {}, settings);
        if (!document) {
            const std::string set =
                variant.texture_set ? fmt::format("Some({})", *variant.texture_set) : std::string("None");
            return document.error().to_error().context(
                fmt::format("actor model {} texture set {}: GLB export", variant.name, set));
        }
        auto glb = olvex::gltf::write_glb(*document);
        if (!glb) return glb.error().to_error();
        const std::string file = animation::model_file_name(variant.name, variant.texture_set);
        KELVA_TRY(output.write((folder / file).generic_string(), *glb));
    }
    return radii;
}

}  // namespace kelva_assets::player_export
