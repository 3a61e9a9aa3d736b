#pragma once
// Reader of the game's sound-effect bank (MAIN.SFX).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::sfx {

struct SfxEffect {
    std::uint8_t type_id = 0;  // 0..3: bit 0 = 16-bit samples, 2 and 3 = two channels
    std::uint32_t sample_rate = 0;
    std::uint8_t base_volume = 0;
    std::uint8_t repetitions = 0;  // 255 loops until stopped, 0 plays once
    std::uint32_t loop_offset = 0;
    std::uint32_t loop_end = 0;
    std::vector<std::uint8_t> pcm;
    bool operator==(const SfxEffect&) const = default;
};

struct SfxBank {
    std::string description;
    std::vector<SfxEffect> effects;
    bool operator==(const SfxBank&) const = default;
};

OlvexResult<SfxBank> parse_sfx(std::span<const std::uint8_t> bytes);

}  // namespace olvex::import::sfx
