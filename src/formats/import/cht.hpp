#pragma once
// SALTMERE.CHT: the game's cheat slots, 64 little-endian u32 values, no header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::cht {

inline constexpr std::size_t kSlotCount = 64;
inline constexpr std::size_t kFileSize = kSlotCount * 4;
inline constexpr std::size_t kNamedSlots = 13;

// The names the game gives its first thirteen slots, by slot number.
inline constexpr std::array<std::string_view, kNamedSlots> kSlotNames = {
    "oracle", "nodemarker", "moonraker", "task",   "animation",   "magiccarpet", "savecheats",
    "drevil", "drno",       "goldfinger", "neversaydie", "oddjob", "yeahbaby",
};

struct ChtSlot {
    std::optional<std::string_view> name;  // points into kSlotNames
    std::size_t index = 0;
    std::uint32_t value = 0;

    bool operator==(const ChtSlot&) const = default;
};

// The 64 slots in slot order; the only failure is a length other than 256.
OlvexResult<std::vector<ChtSlot>> decode_cht(std::span<const std::uint8_t> bytes);

// The file image of 64 slot values; decode_cht reads it back unchanged.
std::array<std::uint8_t, kFileSize> encode_cht(const std::array<std::uint32_t, kSlotCount>& values);

}  // namespace olvex::import::cht
