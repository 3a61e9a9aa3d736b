#pragma once
// The primary window: its description and how its frames are paced on the screen.
#include <cstdint>
#include <optional>
#include <string>

namespace kelva_engine::window {

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };

struct PrimaryWindow {
    std::string title;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    float scale_factor = 1.0f;
    std::optional<float> scale_factor_override;
    PresentMode present_mode = PresentMode::Fifo;
    bool fit_canvas_to_parent = true;
    bool resizable = true;
    std::uint32_t min_width = 180;
    std::uint32_t min_height = 120;
};

// Set by the renderer after each frame: true when the frame went to a window, whose
// presentation then paces the frame loop (no extra sleep).
struct FramePacing {
    bool presented = false;
};

}  // namespace kelva_engine::window
