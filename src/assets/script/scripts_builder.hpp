#pragma once
// Building a world's scripts document from the install and the parsed map.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/script/scripts_document.hpp"
#include "assets/source/original_source.hpp"
#include "assets/weapon_geometry/weapons.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_map_scripts.hpp"
#include "formats/import/menu_ini/combat_ini.hpp"
#include "formats/import/vrel_def.hpp"

namespace kelva_assets::script {

using olvex::import::kvx::KvxMap;
using olvex::import::vrel_def::VrelDef;

// A native function name with the value the definition file gives it: here its
// parameter count in the low byte and its call kind in the high byte.
struct FunctionEntry {
    std::string name;
    std::uint16_t value = 0;
};

kelva_base::Result<std::vector<std::pair<kelva_vrel::FunctionId, std::uint16_t>>> resolve_function_entries(
    std::uint32_t world, std::vector<FunctionEntry> entries);
kelva_base::Result<std::vector<kelva_vrel::ReferenceId>> resolve_reference_names(std::uint32_t world,
                                                                                std::vector<std::string> names);
// Slot i is named by names[i] (or "attr_{i}" when absent or empty) and takes the
// map's value for that exact name, else 0.
kelva_vrel::ActorAttributes actor_attributes_from_names(const std::vector<std::string>& names,
                                                        const std::map<std::string, std::uint8_t>* values);
// The definition table of the document from the parsed definition file.
kelva_base::Result<Definition> definition_from_file(std::uint32_t world, const VrelDef& file);

kelva_base::Result<bool> query_neversaydie(const source::OriginalSource& source);
kelva_base::Result<std::vector<std::string>> shell_scripts(const source::OriginalSource& source, std::uint32_t world,
                                                           bool final_version, const std::map<std::string, Actor>& actors);
kelva_base::Result<TextureFrames> texture_frame_counts(const source::OriginalSource& source);
std::vector<Instance> collect_instances(const KvxMap& map);
// |(b - a) * 256| >> 8 in wrapping 32-bit arithmetic.
std::int32_t view_distance(std::int32_t front_plane, std::int32_t back_plane);
// x * 256, wrapping.
std::int32_t times_256(std::int32_t value);

// The world-wide state actor building keeps across scripts.
struct ActorBuildState {
    std::optional<olvex::import::menu_ini::CombatIni> combat;
    std::map<std::string, Actor> actors;
    std::map<std::string, std::string> unsupported;
    // Where the step conversions build their trees, kept from actor to actor.
    kelva_base::json::TreeArena scratch{256 * 1024};
};

struct ActorDefaults {
    std::uint8_t jump_time = 6;
    std::uint8_t jump_height = 80;
    bool disable_family = false;
};

kelva_base::Status build_actor(std::uint32_t world, const KvxMap& map, const olvex::import::kvx::script::MapScript& entry,
                               const kelva_base::json::Value& metadata, const VrelDef& definitions,
                               const ActorDefaults& defaults, const source::OriginalSource& source, ActorBuildState& state);

kelva_base::Result<Scripts> build_scripts(const KvxMap& map, const source::OriginalSource& source, std::uint32_t world,
                                          const weapon_geometry::RegistryLookup* registry = nullptr);

}  // namespace kelva_assets::script
