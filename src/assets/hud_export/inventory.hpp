#pragma once
// The HUD export's own INI text reader and the inventory model extents.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::hud_export {

// (section, key) in lower case to the value with its case kept.
using IniText = std::map<std::pair<std::string, std::string>, std::string>;

// The first value of a repeated key wins; section names are not trimmed.
kelva_base::Result<IniText> read_ini_text(kelva_base::Bytes bytes, std::string_view file_name);

// A coordinate rounded half to even and saturated to 32 bits; NaN gives 0.
std::int32_t round_coordinate(float value);

// Width, height and depth of an archive model: x and z scaled by
// `scale` / 256, y as it stands.
kelva_base::Result<std::array<std::int32_t, 3>> model_extents(const olvex::import::rob::RobArchive& archive,
                                                              std::int32_t scale, std::string_view model_file);

}  // namespace kelva_assets::hud_export
