#pragma once
// The game's own random stream: a 32-bit linear congruential generator whose
// draws must match the original bit for bit.
#include <cstdint>

#include "base/error.hpp"

namespace kelva_game {

class EngineRandom {
public:
    static constexpr std::uint32_t kMultiplier = 1103515245u;
    static constexpr std::uint32_t kIncrement = 12345u;

    EngineRandom() = default;
    explicit EngineRandom(std::uint32_t state) : state_(state) {}

    // A value in 0 .. bound - 1; a bound below 1 fails and leaves the state.
    kelva_base::Result<std::uint32_t> draw(std::int32_t bound);

    // One raw step of the generator; returns the new state.
    std::uint32_t step() {
        state_ = state_ * kMultiplier + kIncrement;
        return state_;
    }

    std::uint32_t state() const { return state_; }
    void set_state(std::uint32_t state) { state_ = state; }

    bool operator==(const EngineRandom&) const = default;

private:
    std::uint32_t state_ = 1;
};

// The mask a draw with this bound applies to bits 16.. of the state.
std::uint32_t engine_random_mask(std::int32_t bound);

}  // namespace kelva_game
