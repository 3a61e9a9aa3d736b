#pragma once
// How a window's frames are paced on the screen.
#include <cstdint>

namespace kelva_engine::window {

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };

}  // namespace kelva_engine::window
