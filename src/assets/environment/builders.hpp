#pragma once
// Small builders of the environment document: an effect image's frames as
// RGBA8, and lists of numbers written as comma-separated settings text.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/import/qvb.hpp"

namespace kelva_assets::environment {

// width x height x 4 bytes each; index 0 is transparent.
using RgbaFrame = std::vector<std::uint8_t>;

// Frames first..last (both included); 0 is the base frame, f the f-th extra one.
kelva_base::Result<std::vector<RgbaFrame>> effect_frames(std::string_view effect, const olvex::import::qvb::QvbImage& image,
                                                         const olvex::import::qvb::Palette& palette, std::uint32_t first,
                                                         std::uint32_t last);

// Pieces between commas, trimmed, each a decimal of the element's range; an
// empty piece fails the list like any other unreadable one.
kelva_base::Result<std::vector<std::int32_t>> number_list_i32(std::string_view text);
kelva_base::Result<std::vector<std::uint8_t>> number_list_u8(std::string_view text);

}  // namespace kelva_assets::environment
