#pragma once
// COL palette files (256 unscaled RGB entries after an 8-byte header) and the
// choice of the palette entry nearest a colour.
#include <array>
#include <cstdint>
#include <span>

#include "formats/import/error.hpp"

namespace olvex::import::col {

inline constexpr std::size_t kColFileSize = 776;

struct ColPalette {
    std::array<std::array<std::uint8_t, 3>, 256> entries{};
    // The 768 bytes red, green, blue, entry after entry.
    std::array<std::uint8_t, 768> flat() const;
    bool operator==(const ColPalette&) const = default;
};

OlvexResult<ColPalette> parse_col_palette(std::span<const std::uint8_t> bytes);

// `colour` packs red in bits 0-5, green in 8-13, blue in 16-21; entry 0 is
// never chosen.
std::uint8_t nearest_palette_index(const std::array<std::array<std::uint8_t, 3>, 256>& palette, std::uint32_t colour);

}  // namespace olvex::import::col
