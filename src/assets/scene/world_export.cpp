#include "assets/scene/world_export.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/core.h>

#include "assets/environment/step.hpp"
#include "assets/animation_export/model_lookup.hpp"
#include "assets/player_export/actor_model_files.hpp"
#include "assets/player_export/player_inputs.hpp"
#include "assets/scene/sound_cache.hpp"
#include "assets/scene/world_list.hpp"
#include "engine/log.hpp"
#include "formats/gltf/world_conversion.hpp"
#include "formats/import/ini_text.hpp"
#include "base/utf8.hpp"

namespace kelva_assets::scene {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
using olvex::import::kvx::KvxLog;
using olvex::import::kvx::KvxLogLine;

namespace {

constexpr std::string_view kLogTarget = "kelva_assets::scene";

std::string_view last_component(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

using olvex::import::ini_text::ascii_upper;

// The placement reader's log lines keep their level and target in the program log.
void forward_log(const KvxLog& log) {
    for (const KvxLogLine& line : log) {
        switch (line.level) {
            case KvxLogLine::Level::Warn: kelva_engine::log_warn(line.target, "{}", line.message); break;
            case KvxLogLine::Level::Info: kelva_engine::log_info(line.target, "{}", line.message); break;
            default: kelva_engine::log_debug(line.target, "{}", line.message); break;
        }
    }
}

// Bank number of a "TEXQVB.nnn" file name (A-Z folded, optional "+"), when it fits 16 bits.
std::optional<std::uint16_t> bank_number(std::string_view name) {
    const std::string upper = ascii_upper(last_component(name));
    constexpr std::string_view prefix = "TEXQVB.";
    if (upper.size() <= prefix.size() || upper.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string_view digits = std::string_view(upper).substr(prefix.size());
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFF) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

LaterSteps default_later_steps() {
    LaterSteps steps;
    steps.animations = [](const source::OriginalSource& source, const WorldGeometry& geometry,
                          std::string_view scene_file,
                          source::ExportOutput& output) -> Result<animation_export::AnimationExportResult> {
        const animation_export::ModelLookups lookups{animation_export::resolve_model, animation_export::archive_model};
        return animation_export::export_animations(geometry.map.map, geometry.map.placements.models,
                                                   geometry.registry, geometry.world.id, source, scene_file, output,
                                                   lookups);
    };
    steps.actor_models = [](const source::OriginalSource&, WorldGeometry& geometry,
                            const animation_export::AnimationExportResult& scripts, std::string_view scene_file,
                            source::ExportOutput& output) -> Result<std::map<std::string, float>> {
        player_export::ActorModelInputs inputs;
        inputs.map = &geometry.map.map;
        inputs.scene_models = &geometry.map.placements.models;
        inputs.registry = &geometry.registry;
        inputs.palette = &geometry.palette;
        inputs.textures = geometry.textures.get();
        inputs.weapon_models = scripts.weapon_models;
        inputs.weapon_archive = scripts.weapon_archive;
        return player_export::export_actor_models(inputs, scene_file, output);
    };
    steps.environment = [](const source::OriginalSource& source, const WorldGeometry& geometry,
                           std::string_view scene_file, source::ExportOutput& output) -> Status {
        environment::EnvironmentInputs inputs;
        inputs.id = geometry.world.id;
        inputs.map = geometry.world.map;
        inputs.world = geometry.world.world;
        inputs.palette = geometry.palette.flat();
        inputs.terrain = geometry.terrain ? &*geometry.terrain : nullptr;
        inputs.map_records = &geometry.map.map;
        return environment::export_environment(source, inputs, std::filesystem::path(scene_file).stem().string(),
                                               output);
    };
    steps.player = [](const source::OriginalSource& source, const WorldGeometry& geometry,
                      const std::map<std::string, float>& radii, std::string_view scene_file,
                      source::ExportOutput& output) -> Status {
        player_export::PlayerInputs inputs;
        inputs.world = geometry.world.id;
        inputs.map = &geometry.map.map;
        inputs.terrain = geometry.terrain ? &*geometry.terrain : nullptr;
        inputs.registry = &geometry.registry;
        inputs.model_radii = radii;
        return player_export::export_player_inputs(source, inputs, scene_file, output);
    };
    return steps;
}

Status export_driver(const source::OriginalSource& source, std::string_view world, std::string_view scene_file,
                     source::ExportOutput& output, const LaterSteps& steps) {
    auto announce = [&](std::uint32_t step) { source.progress(step, kExportSteps, kStepLabels[step]); };

    announce(0);
    KELVA_TRY_ASSIGN(WorldGeometry geometry, export_world_geometry(source, world));
    announce(1);
    KELVA_TRY_ASSIGN(const animation_export::AnimationExportResult scripts,
                     steps.animations(source, geometry, scene_file, output));
    announce(2);
    using Radii = std::map<std::string, float>;
    KELVA_TRY_ASSIGN(Radii radii, steps.actor_models(source, geometry, scripts, scene_file, output));
    // The actor models may have used images the scene did not.
    report_referenced_images(source, *geometry.textures);
    announce(3);
    KELVA_TRY(steps.environment(source, geometry, scene_file, output));
    announce(4);
    KELVA_TRY(steps.player(source, geometry, radii, scene_file, output));
    announce(5);
    // Last of all, so a scene never stands beside documents older than itself.
    KELVA_TRY(output.write(scene_file, geometry.scene));
    announce(6);
    return {};
}

Status export_world(const install::GameInstall& install, std::string_view scene,
                    const std::filesystem::path& scene_path, ExportProgress progress, DiagnosticSink diagnostics,
                    const LaterSteps& steps) {
    KELVA_TRY_ASSIGN(source::InstallIndex index, source::index_install(install));
    const std::string file_name = scene_path.filename().string();
    if (file_name.empty() || file_name == "." || file_name == "..") return Error("scene output has no filename");
    const std::filesystem::path folder = scene_path.has_parent_path() ? scene_path.parent_path() : ".";
    WorldExportSource source(index, std::move(progress), std::move(diagnostics));
    KELVA_TRY_ASSIGN(source::CacheFolder output, source::CacheFolder::open(install, folder));
    KELVA_TRY(export_driver(source, scene, file_name, output, steps));
    kelva_engine::log_info(kLogTarget, "scene {}: exported to {}", scene, scene_path.string());
    return {};
}

Status export_world_quiet(const install::GameInstall& install, std::string_view scene,
                          const std::filesystem::path& scene_path) {
    return export_world(install, scene, scene_path, {}, {});
}

Status export_world_with_progress(const install::GameInstall& install, std::string_view scene,
                                  const std::filesystem::path& scene_path, ExportProgress progress) {
    return export_world(install, scene, scene_path, std::move(progress), {});
}

Result<std::string> resolve_palette_key(const source::OriginalSource& source, std::string_view palette) {
    const std::string_view name = last_component(palette);
    for (const char* folder : {"fxart", "3dart"}) {
        if (const auto* entry = source::find_entry(source.index(), fmt::format("{}/{}", folder, name)))
            return entry->name;
    }
    return Error(fmt::format("missing palette {}", palette));
}

Result<std::string> resolve_map_key(const source::OriginalSource& source, std::string_view map) {
    if (const auto* entry = source::find_entry(source.index(), fmt::format("maps/{}", last_component(map))))
        return entry->name;
    return Error(fmt::format("missing map {}", map));
}

std::unordered_map<std::uint16_t, source::SourceEntry> texture_bank_registry(const source::OriginalSource& source) {
    std::unordered_map<std::uint16_t, source::SourceEntry> banks;
    for (const auto& entry : source.index())
        if (auto number = bank_number(entry.name)) banks.emplace(*number, entry);
    return banks;
}

Status read_texture_banks(const source::OriginalSource& source,
                          const std::unordered_map<std::uint16_t, source::SourceEntry>& registry,
                          const std::optional<std::set<std::uint16_t>>& wanted,
                          std::map<std::uint16_t, source::ByteBuffer>& banks) {
    for (const auto& [number, entry] : registry) {
        if (wanted && !wanted->contains(number)) continue;
        KELVA_TRY_ASSIGN(source::ByteBuffer bytes, source.read(entry.name));
        banks[number] = std::move(bytes);
    }
    return {};
}

Result<olvex::import::wld::WldFile> load_terrain(const source::OriginalSource& source, std::string_view terrain) {
    KELVA_TRY_ASSIGN(std::string key, resolve_map_key(source, terrain));
    KELVA_TRY_ASSIGN(source::ByteBuffer bytes, source.read(key));
    auto parsed = olvex::import::wld::parse_wld(bytes);
    if (!parsed) return parsed.error().to_error();
    return std::move(*parsed);
}

void report_referenced_images(const source::OriginalSource& source, const TextureCatalogue& textures) {
    for (const auto& [key, referrer] : textures.referenced_images())
        source.report({"referenced_asset", fmt::format("TEXQVB.{:03}", key.bank), fmt::format("images[{}]", key.image),
                       referrer, 1});
}

Result<WorldGeometry> export_world_geometry(const source::OriginalSource& source, std::string_view scene) {
    WorldGeometry out;
    const auto ini_key = source::find_by_file_name(source, "WORLD.INI");
    if (!ini_key) return Error("missing WORLD.INI");
    KELVA_TRY_ASSIGN(std::string ini_text, source.read_text(*ini_key));
    const auto worlds = olvex::import::world_ini::parse_world_ini(ini_text);
    KELVA_TRY_ASSIGN(out.world, resolve_scene_id(worlds, scene));

    KELVA_TRY_ASSIGN(std::string palette_key, resolve_palette_key(source, out.world.palette));
    KELVA_TRY_ASSIGN(source::ByteBuffer palette_bytes, source.read(palette_key));
    auto palette = olvex::import::col::parse_col_palette(palette_bytes);
    if (!palette) return palette.error().to_error();
    out.palette = *palette;

    KELVA_TRY(read_texture_banks(source, texture_bank_registry(source), std::nullopt, out.banks));
    std::map<std::uint16_t, std::span<const std::uint8_t>> bank_views;
    for (const auto& [number, bytes] : out.banks) bank_views.emplace(number, bytes);
    out.textures = std::make_unique<TextureCatalogue>(
        bank_views, out.palette,
        [](std::string_view target, std::string_view message) { kelva_engine::log_warn(target, "{}", message); });

    out.registry = source::registry_from_index(source.index());
    for (auto& [name, entry] : out.registry.entries) {
        using Kind = source::OriginalFileKind;
        if (entry.kind != Kind::Model3d && entry.kind != Kind::Model3dc && entry.kind != Kind::Rob) continue;
        KELVA_TRY_ASSIGN(source::ByteBuffer bytes, source.read(entry.path.generic_string()));
        entry.bytes = std::move(bytes);
    }

    KELVA_TRY_ASSIGN(out.map_key, resolve_map_key(source, out.world.map));
    KELVA_TRY_ASSIGN(source::ByteBuffer map_bytes, source.read(out.map_key));
    std::optional<std::string> stem;
    const std::string stem_text = std::filesystem::path(std::string(last_component(out.map_key))).stem().string();
    if (kelva_base::valid_utf8(stem_text)) stem = stem_text;
    KvxLog log;
    auto loaded = olvex::import::kvx::positioning::load_kvx_with_placements(map_bytes, out.registry, stem, &log);
    forward_log(log);
    if (!loaded) return loaded.error().to_error();
    out.map = std::move(*loaded);

    for (const auto& skipped : out.map.warnings) {
        if (!skipped.asset.empty())
            source.report({"referenced_asset", skipped.asset,
                           fmt::format("referenced_by.{}.{}", out.map_key, skipped.location), skipped.reason, 1});
        source.report({"skipped_placement", out.map_key, skipped.location, skipped.reason, skipped.count});
    }

    olvex::gltf::ConversionSettings settings{out.textures.get(), out.palette.flat(), false};
    olvex::OlvexResult<olvex::gltf::builder::SceneDocument> document = olvex::OlvexError::conversion("no scene");
    if (out.world.world) {
        KELVA_TRY_ASSIGN(out.terrain, load_terrain(source, *out.world.world));
        document = olvex::gltf::convert_world_terrain(&*out.terrain, kTerrainTextureBank, out.map.placements.models,
                                                      settings);
    } else {
        KvxLog scene_log;
        document = olvex::gltf::convert_world_lights(out.map.placements.models, out.map.placements.lights, settings,
                                                     &scene_log);
        forward_log(scene_log);
    }
    if (!document) return document.error().to_error();
    report_referenced_images(source, *out.textures);
    auto glb = olvex::gltf::write_glb(std::move(*document));
    if (!glb) return glb.error().to_error();
    out.scene = std::move(*glb);
    return out;
}

Status world_export_status(const install::GameInstall& install, const std::filesystem::path& cache,
                           const LaterSteps& steps) {
    KELVA_TRY(export_sound_bank(install.root, cache));
    KELVA_TRY_ASSIGN(olvex::import::world_ini::WorldIni worlds, load_world_ini(install.root));
    if (worlds.entries.empty()) return Error("WORLD.INI contains no worlds");
    KELVA_TRY_ASSIGN(source::CacheFolder output, source::CacheFolder::open(install, cache));

    std::set<std::string> ids;
    for (const auto& world : worlds.entries) ids.insert(std::to_string(world.id));
    std::set<std::string> aliased;
    std::vector<std::string> failures;
    auto say = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    };
    for (const auto& world : worlds.entries) {
        const std::string id = std::to_string(world.id);
        const std::filesystem::path scene_path = cache / (id + ".glb");
        if (auto st = export_world(install, id, scene_path, {}, {}, steps); !st) {
            failures.push_back(fmt::format("world {}: {}", id, st.error().chained()));
            continue;
        }

        KELVA_TRY_ASSIGN(std::filesystem::path map_file, resolve_map_file(install.root, world.map));
        const std::string stem_text = map_file.stem().string();
        if (stem_text.empty() || !kelva_base::valid_utf8(stem_text)) return Error("invalid map stem");
        const std::string stem = ascii_upper(stem_text);
        if (ids.contains(stem)) {
            // A stem spelled like a world id would overwrite that world's own files.
            say(fmt::format("world {}: alias {} not written: it is the name of a world\n", id, stem));
        } else if (aliased.insert(stem).second) {
            for (const char* extension : {"glb", "animations", "scripts", "player", "environment"}) {
                const std::string from = fmt::format("{}.{}", id, extension);
                const std::string to = fmt::format("{}.{}", stem, extension);
                auto bytes = output.read(from);
                if (!bytes) return Error(fmt::format("copy {} to {}: cannot read {}", from, to, from));
                KELVA_TRY(output.write(to, *bytes));
            }
        }
        say(fmt::format("world {}: {} -> {}\n", id, world.map, scene_path.string()));
    }
    if (failures.empty()) return {};
    std::string text;
    for (const auto& line : failures) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return Error(std::move(text));
}

}  // namespace kelva_assets::scene
