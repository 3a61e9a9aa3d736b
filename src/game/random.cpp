#include "game/random.hpp"

#include <bit>
#include <string>

namespace kelva_game {

std::uint32_t engine_random_mask(std::int32_t bound) {
    if (bound <= 1) return 0;
    const auto below = std::uint32_t(bound) - 1;
    const int width = std::bit_width(below);  // highest set bit + 1
    return width >= 15 ? 0x7fffu : (0x7fffu & ((1u << width) - 1));
}

kelva_base::Result<std::uint32_t> EngineRandom::draw(std::int32_t bound) {
    if (bound < 1) return kelva_base::Error("Rnd requires a positive bound, got " + std::to_string(bound));
    const std::uint32_t mask = engine_random_mask(bound);
    step();
    return ((state_ >> 16) & mask) % std::uint32_t(bound);
}

}  // namespace kelva_game
