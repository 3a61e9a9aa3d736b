#include "engine/gpu/sdl_surface.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

namespace kelva_engine::gpu {

using kelva_base::Error;

kelva_base::Result<WindowSurface> sdl_window_surface(SDL_Window* window, PresentMode mode) {
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN))
        return Error("the window was not opened for Vulkan rendering");
    unsigned count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr))
        return Error(SDL_GetError()).context("asking the window for its Vulkan extensions");
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(window, &count, names.data());
    WindowSurface s;
    for (const char* n : names) s.instance_extensions.emplace_back(n);
    s.create_surface = [window](VkInstance instance) -> kelva_base::Result<VkSurfaceKHR> {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(window, instance, &surface))
            return Error(SDL_GetError()).context("creating the window's Vulkan surface");
        return surface;
    };
    s.drawable_size = [window]() -> std::pair<uint32_t, uint32_t> {
        int w = 0, h = 0;
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) return {0, 0};
        SDL_Vulkan_GetDrawableSize(window, &w, &h);
        return {uint32_t(w > 0 ? w : 0), uint32_t(h > 0 ? h : 0)};
    };
    s.present_mode = mode;
    return s;
}

}  // namespace kelva_engine::gpu
