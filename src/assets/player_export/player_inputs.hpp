#pragma once
// The Player inputs step of a world export: movement settings, key codes, the
// player actor's definition, terrain support grids and the collision scene,
// written as "{scene stem}.player".
#include <cstdint>
#include <map>
#include <string>

#include "assets/player_export/scene_data.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/original_registry/original_registry.hpp"
#include "formats/import/wld.hpp"

namespace kelva_assets::player_export {

struct PlayerInputs {
    std::uint32_t world = 0;
    const olvex::import::kvx::KvxMap* map = nullptr;
    const olvex::import::wld::WldFile* terrain = nullptr;  // absent without a terrain file
    const olvex::import::original_registry::OriginalRegistry* registry = nullptr;
    std::map<std::string, float> model_radii;  // from the Actor models step
};

// The document, checked but not written.
kelva_base::Result<kelva_assets::player::SceneData> build_player_document(const kelva_assets::source::OriginalSource& source,
                                                                          const PlayerInputs& inputs);

// `scene_file` is the scene's file name ("12.glb" writes "12.player").
kelva_base::Status export_player_inputs(const kelva_assets::source::OriginalSource& source, const PlayerInputs& inputs,
                                        std::string_view scene_file, kelva_assets::source::ExportOutput& output);

}  // namespace kelva_assets::player_export
