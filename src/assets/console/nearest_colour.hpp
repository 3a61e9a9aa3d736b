#pragma once
// One fold step of the console paper export's search for the palette entry
// whose brightness lies closest to a colour.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelva_assets::console {

struct ColourCandidate {
    std::uint64_t index = 0;
    std::array<std::int32_t, 3> rgb{};
};

struct NearestColour {
    std::uint64_t index = 0;
    std::uint32_t distance = 0;
    bool operator==(const NearestColour&) const = default;
};

// Candidates within 8 below or 9 above the target in every component take
// part; the distance is |sum((target - candidate) * weight)| in wrapping 32-bit
// arithmetic; a smaller distance, or an equal one with a larger index, wins.
std::optional<NearestColour> nearest_colour_fold(std::optional<NearestColour> best,
                                                 std::span<const ColourCandidate> candidates,
                                                 const std::array<std::int32_t, 3>& target,
                                                 const std::array<std::int32_t, 3>& weights);

}  // namespace kelva_assets::console
