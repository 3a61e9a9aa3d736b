#pragma once
// One world of WORLD.INI turned into its cached world set: the entry that
// indexes the install, the driver that runs the export steps in order, the
// world geometry step that builds the binary glTF scene, and the export of
// every world with its map-stem aliases.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/animation_export/export.hpp"
#include "assets/source/art_sources.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/install_index.hpp"
#include "assets/source/install_source.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "formats/gltf/texture_cache.hpp"
#include "formats/import/col.hpp"
#include "formats/import/kvx/kvx_positioning.hpp"
#include "formats/import/wld.hpp"
#include "formats/import/world_ini.hpp"

namespace kelva_assets::scene {

using source::ExportDiagnostic;
using ExportProgress = std::function<void(std::uint32_t step, std::uint32_t total, std::string_view label)>;
using DiagnosticSink = std::function<void(ExportDiagnostic)>;

inline constexpr std::uint32_t kExportSteps = 6;
inline constexpr std::array<std::string_view, 7> kStepLabels = {
    "World geometry", "Animations", "Actor models", "Environment", "Player inputs", "Scene file", "World ready"};
inline constexpr std::uint16_t kTerrainTextureBank = 302;

// The install as one world export reads it: the index, plus the export's
// progress and diagnostics callbacks.
class WorldExportSource final : public source::OriginalSource {
public:
    WorldExportSource(const source::OriginalSource& install, ExportProgress progress, DiagnosticSink diagnostics)
        : install_(install), progress_(std::move(progress)), diagnostics_(std::move(diagnostics)) {}
    const std::vector<source::SourceEntry>& index() const override { return install_.index(); }
    void report(ExportDiagnostic diagnostic) const override {
        if (diagnostics_) diagnostics_(std::move(diagnostic));
    }
    void progress(std::uint32_t step, std::uint32_t total, std::string_view label) const override {
        if (progress_) progress_(step, total, label);
    }
    kelva_base::Result<source::ByteBuffer> read_range(std::string_view name, std::uint64_t offset,
                                                      std::uint64_t length) const override {
        return install_.read_range(name, offset, length);
    }

private:
    const source::OriginalSource& install_;
    ExportProgress progress_;
    DiagnosticSink diagnostics_;
};

using TextureCatalogue = olvex::gltf::texture_cache::TextureCache;

// What the world geometry step hands to the later steps.
struct WorldGeometry {
    olvex::import::world_ini::WorldIniEntry world;
    std::string map_key;
    olvex::import::kvx::positioning::LoadedMap map;
    source::OriginalRegistry registry;  // 3d, 3dc and rob entries carry their bytes
    std::map<std::uint16_t, source::ByteBuffer> banks;
    std::unique_ptr<TextureCatalogue> textures;  // reads the banks above
    std::optional<olvex::import::wld::WldFile> terrain;
    olvex::import::col::ColPalette palette;
    std::vector<std::uint8_t> scene;  // binary glTF
};

// The export steps after the world geometry, in driver order. A step whose
// builder this program does not have fails with a message saying so.
struct LaterSteps {
    // Writes the scripts and animations documents; hands on the weapon archive path and weapon model names.
    std::function<kelva_base::Result<animation_export::AnimationExportResult>(
        const source::OriginalSource&, const WorldGeometry&, std::string_view scene_file, source::ExportOutput&)>
        animations;
    // Writes the actor model files; returns each model's radius.
    std::function<kelva_base::Result<std::map<std::string, float>>(
        const source::OriginalSource&, WorldGeometry&, const animation_export::AnimationExportResult&,
        std::string_view scene_file, source::ExportOutput&)>
        actor_models;
    std::function<kelva_base::Status(const source::OriginalSource&, const WorldGeometry&, std::string_view scene_file,
                                     source::ExportOutput&)>
        environment;
    std::function<kelva_base::Status(const source::OriginalSource&, const WorldGeometry&,
                                     const std::map<std::string, float>& radii, std::string_view scene_file,
                                     source::ExportOutput&)>
        player;
};
// The steps as this build has them.
LaterSteps default_later_steps();

kelva_base::Status export_driver(const source::OriginalSource& source, std::string_view world,
                                 std::string_view scene_file, source::ExportOutput& output,
                                 const LaterSteps& steps = default_later_steps());

kelva_base::Status export_world(const install::GameInstall& install, std::string_view scene,
                                const std::filesystem::path& scene_path, ExportProgress progress,
                                DiagnosticSink diagnostics, const LaterSteps& steps = default_later_steps());
kelva_base::Status export_world_quiet(const install::GameInstall& install, std::string_view scene,
                                      const std::filesystem::path& scene_path);
kelva_base::Status export_world_with_progress(const install::GameInstall& install, std::string_view scene,
                                              const std::filesystem::path& scene_path, ExportProgress progress);

// The world geometry step and its lookups.
kelva_base::Result<WorldGeometry> export_world_geometry(const source::OriginalSource& source, std::string_view scene);
kelva_base::Result<std::string> resolve_palette_key(const source::OriginalSource& source, std::string_view palette);
kelva_base::Result<std::string> resolve_map_key(const source::OriginalSource& source, std::string_view map);
// Install texture banks by number: "TEXQVB.nnn" in any case, the first entry in index order per number.
std::unordered_map<std::uint16_t, source::SourceEntry> texture_bank_registry(const source::OriginalSource& source);
kelva_base::Status read_texture_banks(const source::OriginalSource& source,
                                      const std::unordered_map<std::uint16_t, source::SourceEntry>& registry,
                                      const std::optional<std::set<std::uint16_t>>& wanted,
                                      std::map<std::uint16_t, source::ByteBuffer>& banks);
kelva_base::Result<olvex::import::wld::WldFile> load_terrain(const source::OriginalSource& source,
                                                             std::string_view terrain);
// One "referenced_asset" record per image the catalogue has seen used, in (bank, image) order.
void report_referenced_images(const source::OriginalSource& source, const TextureCatalogue& textures);

// --export-all-worlds: the sound bank, every world under its id, and each map
// stem's first world copied to the stem's names. Prints one line per world.
kelva_base::Status world_export_status(const install::GameInstall& install, const std::filesystem::path& cache,
                                       const LaterSteps& steps = default_later_steps());

}  // namespace kelva_assets::scene
