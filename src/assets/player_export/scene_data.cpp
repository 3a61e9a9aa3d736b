#include "assets/player_export/scene_data.hpp"

#include <fmt/core.h>

#include <cmath>

namespace kelva_assets::player {

using kelva_base::Error;
using kelva_base::Status;

Status validate_scene_data(const SceneData& s) {
    const std::uint32_t w = s.world;
    if (s.version != kSceneDataVersion) return Error(fmt::format("world {}: unsupported player schema {}; re-export", w, s.version));
    for (const auto& [model, radius] : s.model_radii)
        if (!std::isfinite(radius) || radius < 0.0f)
            return Error(fmt::format("world {} player model {}: invalid radius {}", w, model, radius));
    if (!s.collision) return Error(fmt::format("world {}: missing player collision data; re-export", w));
    if (auto c = kelva_assets::player_export::check_collision_scene(*s.collision); !c)
        return std::move(c).error().context(fmt::format("world {} collision", w));
    if (!s.heights) {
        if (s.water || s.terrain_textures) return Error(fmt::format("world {}: incomplete player terrain", w));
        return {};
    }
    if (!s.water) return Error(fmt::format("world {}: incomplete player terrain", w));
    if (s.heights->size() != kGridCells || s.water->size() != kGridCells)
        return Error(fmt::format("world {} player terrain: terrain support: expected 256-by-256 height and water grids", w));
    if (s.terrain_textures && s.terrain_textures->size() != kGridCells)
        return Error(fmt::format("world {} player terrain: terrain material: expected 256-by-256 texture grid", w));
    return {};
}

std::string scene_data_json(const SceneData& scene) { return kelva_base::json::to_compact(scene); }

kelva_base::Result<SceneData> read_scene_data(std::string_view bytes) {
    auto read = kelva_base::json::read_document<SceneData>(bytes);
    if (!read) return read.error().to_error();
    return std::move(*read);
}

}  // namespace kelva_assets::player
