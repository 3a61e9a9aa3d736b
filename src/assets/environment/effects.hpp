#pragma once
// The effect images a world can show, with their frames in RGBA, and the
// texture keys its scripts name through the flat functions.
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "assets/environment/records.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/qvb.hpp"
#include "vrel/program.hpp"

namespace kelva_assets::environment {

// Images every world may need, whatever its scripts say.
inline constexpr std::uint16_t kBuiltInEffectImages[] = {45185, 9344, 9600, 9472, 9088};

kelva_base::Result<Effects> export_effect_images(const kelva_assets::source::OriginalSource& source,
                                                 const olvex::import::menu_ini::SystemSection& system,
                                                 const olvex::import::kvx::KvxMap& map,
                                                 const olvex::import::qvb::Palette& palette,
                                                 std::optional<std::int16_t> ambient_brightness,
                                                 const std::set<std::uint16_t>& script_ids);

// Keys of Flat, FlatLikeStatic, FlatAnimate (first argument) and FlatSetTexture
// (first x 128 | second & 7) calls with constant arguments, 1 to 65534.
std::set<std::uint16_t> flat_texture_keys(std::span<const kelva_vrel::Program* const> programs);

}  // namespace kelva_assets::environment
