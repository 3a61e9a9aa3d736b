#pragma once
// WLD terrain files: a 256 x 256 grid kept as four 128 x 128 quadrants, each
// with four byte planes (heights first, texture codes third).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::wld {

inline constexpr std::size_t kHeaderWords = 296;
inline constexpr std::size_t kHeaderSize = kHeaderWords * 4;  // 1184
inline constexpr std::size_t kTrailerSize = 16;
inline constexpr std::size_t kSectionHeaderSize = 22;
inline constexpr std::size_t kPlaneSize = 128 * 128;
inline constexpr std::size_t kSectionSize = kSectionHeaderSize + 4 * kPlaneSize;  // 65558
inline constexpr std::size_t kGridSide = 256;

struct WldSection {
    std::array<std::vector<std::uint8_t>, 4> planes;  // kPlaneSize bytes each
    std::array<std::uint8_t, kSectionHeaderSize> header{};
    bool operator==(const WldSection&) const = default;
};

struct WldFile {
    std::array<WldSection, 4> sections;
    std::array<std::uint32_t, kHeaderWords> header{};
    std::array<std::uint8_t, kTrailerSize> trailer{};
    bool operator==(const WldFile&) const = default;
};

OlvexResult<WldFile> parse_wld(std::span<const std::uint8_t> bytes);
// One plane of all four quadrants as a 256 x 256 grid, row-major.
OlvexResult<std::vector<std::uint8_t>> wld_plane(const WldFile& file, std::size_t index);

}  // namespace olvex::import::wld
