#pragma once
// One world as a glTF scene: the terrain mesh, one node per placed model
// (placements with one mesh key share one mesh) and the light nodes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "formats/gltf/builder.hpp"
#include "formats/gltf/terrain_mesh.hpp"
#include "formats/import/kvx/kvx_positioning.hpp"
#include "formats/import/wld.hpp"

namespace olvex::gltf {

inline constexpr std::string_view kLogTarget = "olvex::gltf";

using olvex::import::kvx::positioning::PlacedModel;
using olvex::import::kvx::positioning::SceneLight;

struct ConversionSettings {
    texture_cache::TextureCache* cache = nullptr;  // textures off without one
    std::optional<std::array<std::uint8_t, 768>> palette;  // held here: the conversion sees a view of it
    bool optimize_png = false;
};

// Adds one node per placement, in order; distinct mesh keys are converted in parallel.
void add_positioned_models(builder::SceneBuilder& builder, const std::vector<PlacedModel>& placements,
                           std::optional<Palette> palette);

OlvexResult<builder::SceneDocument> convert_world_terrain(const olvex::import::wld::WldFile* terrain,
                                                          std::uint16_t texture_set,
                                                          const std::vector<PlacedModel>& placements,
                                                          const ConversionSettings& settings);
OlvexResult<builder::SceneDocument> convert_world_lights(const std::vector<PlacedModel>& placements,
                                                         const std::vector<SceneLight>& lights,
                                                         const ConversionSettings& settings,
                                                         olvex::import::kvx::KvxLog* log = nullptr);

using builder::write_glb;

// "WORLD.INI", else "world.ini", when it is a regular file in the folder.
std::optional<std::filesystem::path> find_world_ini(const std::filesystem::path& folder);

}  // namespace olvex::gltf
