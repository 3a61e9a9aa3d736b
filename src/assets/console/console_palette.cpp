#include "assets/console/console_palette.hpp"

#include <optional>

#include "assets/console/nearest_colour.hpp"

namespace kelva_assets::console {

namespace {

using Target = std::array<std::int32_t, 3>;

constexpr std::array<Target, 16> targets = {{{0, 0, 0},
                                             {62, 62, 62},
                                             {42, 42, 42},
                                             {32, 32, 32},
                                             {22, 22, 22},
                                             {12, 12, 12},
                                             {32, 51, 63},
                                             {19, 33, 44},
                                             {10, 17, 26},
                                             {53, 3, 23},
                                             {49, 0, 0},
                                             {60, 0, 0},
                                             {0, 30, 0},
                                             {0, 42, 0},
                                             {0, 0, 0},
                                             {24, 0, 28}}};

constexpr Target brightness_weights = {19661, 38666, 7209};
constexpr std::uint32_t near_enough = 24;

// One less than the difference when the candidate lies above the target.
std::int32_t channel_distance(std::int32_t target, std::int32_t candidate) {
    return target >= candidate ? target - candidate : candidate - target - 1;
}

std::uint8_t choose(const Target& target, std::span<const ColourCandidate> all,
                    std::span<const ColourCandidate> not_white) {
    for (const auto& c : all)
        if (c.rgb == target) return static_cast<std::uint8_t>(c.index);
    if (not_white.empty()) return 0;
    auto near = nearest_colour_fold(std::nullopt, not_white, target, brightness_weights);
    if (near && near->distance <= near_enough) return static_cast<std::uint8_t>(near->index);
    const ColourCandidate* best = nullptr;
    std::int32_t best_sum = 0;
    for (const auto& c : not_white) {
        const std::int32_t sum = channel_distance(target[0], c.rgb[0]) + channel_distance(target[1], c.rgb[1]) +
                                 channel_distance(target[2], c.rgb[2]);
        if (!best || sum <= best_sum) best = &c, best_sum = sum;  // later (higher) index wins ties
    }
    return static_cast<std::uint8_t>(best->index);
}

}  // namespace

std::array<std::uint8_t, 16> console_gui_colours(std::span<const Rgb8, 256> palette) {
    std::vector<ColourCandidate> all, not_white;
    all.reserve(255);
    for (std::uint64_t i = 1; i < 256; ++i) {
        const auto& p = palette[i];
        ColourCandidate c{i, {p[0] >> 2, p[1] >> 2, p[2] >> 2}};
        all.push_back(c);
        if (c.rgb != Target{63, 63, 63}) not_white.push_back(c);
    }
    std::array<std::uint8_t, 16> gui{};
    for (std::size_t slot = 1; slot < gui.size(); ++slot) gui[slot] = choose(targets[slot], all, not_white);
    return gui;
}

}  // namespace kelva_assets::console
