#include "app/native_window.hpp"

#include <SDL2/SDL.h>

namespace kelva_app {

kelva_base::Result<std::unique_ptr<NativeWindow>> NativeWindow::open(const PrimaryWindow& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return kelva_base::Error(SDL_GetError()).context("opening the window system");
    std::unique_ptr<NativeWindow> w(new NativeWindow(settings));
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    // SDL takes int sizes; larger requests are the window system's business, so clamp them.
    auto to_int = [](std::uint32_t v) { return static_cast<int>(v > 0x7FFFFFFFu ? 0x7FFFFFFFu : v); };
    SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          to_int(settings.width), to_int(settings.height), flags);
    if (!window) {
        kelva_base::Error e = kelva_base::Error(SDL_GetError()).context("creating the window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return e;
    }
    SDL_SetWindowMinimumSize(window, to_int(settings.min_width), to_int(settings.min_height));
    w->window_ = window;
    w->id_ = SDL_GetWindowID(window);
    return w;
}

NativeWindow::~NativeWindow() {
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool NativeWindow::poll_close_requested() {
    bool close = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) close = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == id_) close = true;
    }
    return close;
}

}  // namespace kelva_app
