#pragma once
// The primary window's description for windowed runs: title, size from KELVA_WINDOW_SIZE
// ("{width}x{height}") and present mode from KELVA_PRESENT_MODE ("vsync" or "novsync").
#include "engine/window/present_mode.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kelva_app {

using PresentMode = kelva_engine::window::PresentMode;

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

// Reads the two variables now; a value that does not fit their rules is ignored silently.
PrimaryWindow primary_window(const std::string& title);
// The same from given variable values (absent when unset).
PrimaryWindow primary_window_from(const std::string& title, const std::optional<std::string>& window_size,
                                  const std::optional<std::string>& present_mode);

}  // namespace kelva_app
