#pragma once
// A window surface for the renderer from an SDL window created with SDL_WINDOW_VULKAN.
#include "base/error.hpp"
#include "engine/gpu/swapchain.hpp"

struct SDL_Window;

namespace kelva_engine::gpu {

kelva_base::Result<WindowSurface> sdl_window_surface(SDL_Window* window, PresentMode mode);

}  // namespace kelva_engine::gpu
