#pragma once
// How a window's frames are paced on the screen.
#include <cstdint>

namespace kelva_engine::window {

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };

// Set by the renderer after each frame: true when the frame went to a window, whose
// presentation then paces the frame loop (no extra sleep).
struct FramePacing {
    bool presented = false;
};

}  // namespace kelva_engine::window
