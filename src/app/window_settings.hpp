#pragma once
// The primary window's description for windowed runs: title, size from KELVA_WINDOW_SIZE
// ("{width}x{height}") and present mode from KELVA_PRESENT_MODE ("vsync" or "novsync").
#include "engine/window/primary_window.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kelva_app {

using PresentMode = kelva_engine::window::PresentMode;

using PrimaryWindow = kelva_engine::window::PrimaryWindow;

// Reads the two variables now; a value that does not fit their rules is ignored silently.
PrimaryWindow primary_window(const std::string& title);
// The same from given variable values (absent when unset).
PrimaryWindow primary_window_from(const std::string& title, const std::optional<std::string>& window_size,
                                  const std::optional<std::string>& present_mode);

}  // namespace kelva_app
