#pragma once
#include <cstdint>

namespace kelva::session {

// The slot named by --load-slot, restored once the application runs.
struct LaunchSlot {
    std::uint16_t slot = 0;
};

}  // namespace kelva::session
