#pragma once
// The one primary window of a windowed run, on SDL2.
#include <memory>

#include "app/window_settings.hpp"
#include "base/error.hpp"

namespace kelva_app {

class NativeWindow {
public:
    // Opens the window described; fails with SDL's message.
    static kelva_base::Result<std::unique_ptr<NativeWindow>> open(const PrimaryWindow& settings);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // Handles pending events without waiting; true when the window was asked to close since the
    // last call (its close button, or the window system's close request).
    bool poll_close_requested();
    const PrimaryWindow& settings() const { return settings_; }

private:
    explicit NativeWindow(PrimaryWindow settings) : settings_(std::move(settings)) {}
    PrimaryWindow settings_;
    void* window_ = nullptr;  // SDL_Window
    unsigned id_ = 0;
};

}  // namespace kelva_app
