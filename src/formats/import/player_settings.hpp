#pragma once
// The six SYSTEM.INI player settings of the player document, and the
// comma-separated value items of an INI text (the fog table's tokens).
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::player_settings {

struct PlayerSettings {
    std::int32_t standing_height = 0;
    std::int32_t post_collide_height = 0;
    std::int32_t slide_range = 0;
    std::int32_t turn_speed = 0;
    std::int32_t turn_max_speed = 0;
    std::int32_t poly_push_units = 0;
    bool operator==(const PlayerSettings&) const = default;
};

// All six are required; four may not be negative.
OlvexResult<PlayerSettings> read_player_settings(std::string_view text);

// Every line's part before its first ';', split at ',', each item trimmed,
// empty items skipped. The items are views into `text`.
std::vector<std::string_view> ini_value_items(std::string_view text);

}  // namespace olvex::import::player_settings
