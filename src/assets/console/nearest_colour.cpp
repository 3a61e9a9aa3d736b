#include "assets/console/nearest_colour.hpp"

namespace kelva_assets::console {

namespace {

bool close_enough(std::int32_t target, std::int32_t candidate) {
    const std::int64_t t = target, c = candidate;
    const std::int64_t d = t >= c ? t - c : c - t - 1;
    return d <= 8;
}

std::uint32_t distance(const std::array<std::int32_t, 3>& target, const std::array<std::int32_t, 3>& rgb,
                       const std::array<std::int32_t, 3>& weights) {
    std::uint32_t sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += (static_cast<std::uint32_t>(target[i]) - static_cast<std::uint32_t>(rgb[i])) *
               static_cast<std::uint32_t>(weights[i]);
    // The magnitude of the 32-bit value: negation wraps like the sum did.
    return (sum & 0x80000000u) ? 0u - sum : sum;
}

}  // namespace

std::optional<NearestColour> nearest_colour_fold(std::optional<NearestColour> best,
                                                 std::span<const ColourCandidate> candidates,
                                                 const std::array<std::int32_t, 3>& target,
                                                 const std::array<std::int32_t, 3>& weights) {
    for (const auto& c : candidates) {
        if (!close_enough(target[0], c.rgb[0]) || !close_enough(target[1], c.rgb[1]) ||
            !close_enough(target[2], c.rgb[2]))
            continue;
        const std::uint32_t d = distance(target, c.rgb, weights);
        if (!best || d < best->distance || (d == best->distance && c.index > best->index)) best = NearestColour{c.index, d};
    }
    return best;
}

}  // namespace kelva_assets::console
