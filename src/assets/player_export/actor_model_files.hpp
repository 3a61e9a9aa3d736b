#pragma once
// The Actor models step of a world export: one binary glTF per model variant
// the world's actors animate with, and per weapon model, in
// "{scene}.player-models/"; returns the radii of the player's models.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/source/art_sources.hpp"
#include "assets/source/cache_output.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "formats/gltf/texture_cache.hpp"
#include "formats/import/col.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_positioning.hpp"

namespace kelva_assets::player_export {

struct ActorModelInputs {
    const olvex::import::kvx::KvxMap* map = nullptr;
    const std::vector<olvex::import::kvx::positioning::PlacedModel>* scene_models = nullptr;
    const source::OriginalRegistry* registry = nullptr;
    const olvex::import::col::ColPalette* palette = nullptr;
    olvex::gltf::texture_cache::TextureCache* textures = nullptr;  // shared: each PNG is encoded once per export
    std::set<std::string> weapon_models;
    std::optional<std::string> weapon_archive;
};

kelva_base::Result<std::map<std::string, float>> export_actor_models(const ActorModelInputs& inputs,
                                                                     std::string_view scene_file,
                                                                     source::ExportOutput& output);

// The same from the map's metadata document, of which only the actors are read.
kelva_base::Result<std::map<std::string, float>> export_actor_model_files(const kelva_base::json::Value& metadata,
                                                                          const ActorModelInputs& inputs,
                                                                          std::string_view scene_file,
                                                                          source::ExportOutput& output);

}  // namespace kelva_assets::player_export
