#pragma once
// Frame time: real time never pauses; virtual time can be paused and resumed.
#include <cstdint>
#include <optional>

namespace kelva_engine {

struct RealTime {
    std::uint64_t elapsed_ns = 0;
    std::uint64_t delta_ns = 0;
    double delta_secs() const { return static_cast<double>(delta_ns) * 1e-9; }
    double elapsed_secs() const { return static_cast<double>(elapsed_ns) * 1e-9; }
};

struct VirtualTime {
    std::uint64_t elapsed_ns = 0;
    std::uint64_t delta_ns = 0;
    bool paused = false;
    void pause() { paused = true; }
    void unpause() { paused = false; }
    bool is_paused() const { return paused; }
    double delta_secs() const { return static_cast<double>(delta_ns) * 1e-9; }
    double elapsed_secs() const { return static_cast<double>(elapsed_ns) * 1e-9; }
};

// Frames completed so far.
struct FrameCount {
    std::uint64_t value = 0;
};

// When set, every frame advances time by this many nanoseconds instead of the measured time.
struct ManualTimeStep {
    std::optional<std::uint64_t> delta_ns;
};

}  // namespace kelva_engine
