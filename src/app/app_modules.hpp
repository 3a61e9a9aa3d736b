#pragma once
// Application pieces of the launch layer: the primary window module, the "cache" asset source,
// the log sinks resource and the frame runners.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/logging.hpp"
#include "engine/window/native_window.hpp"
#include "base/error.hpp"
#include "engine/app/module.hpp"
#include "engine/assets/sources.hpp"
#include "engine/ecs_fwd.hpp"
#include "engine/input/keyboard.hpp"

namespace kelva_app {

// The window itself is the engine's.
using kelva_engine::window::NativeWindow;
using kelva_engine::window::WindowEvents;

// Sent when the primary window was asked to close.
struct WindowCloseRequested {};

// The open primary window.
struct PrimaryWindowHandle {
    std::shared_ptr<NativeWindow> window;
};

// Adds the opened window as a resource and the input module, and polls the window's events in
// the InputSystems set, before the keyboard state follows the messages.
struct WindowModule : kelva_engine::Module {
    std::shared_ptr<NativeWindow> window;
    explicit WindowModule(std::shared_ptr<NativeWindow> w) : window(std::move(w)) {}
    void build(kelva_engine::App& app) override;
};

namespace window {
void poll_events(kelva_engine::ResMut<PrimaryWindowHandle> handle,
                 kelva_engine::MessageWriter<WindowCloseRequested> closes,
                 kelva_engine::MessageWriter<kelva_engine::input::KeyboardInput> keys);
}  // namespace window

// Named roots of asset paths ("cache://..." is read from the cache folder).
using AssetSources = kelva_engine::assets::AssetSources;

// Registers the source "cache" on the local-state cache folder, made absolute against the
// working directory. Fails with "cache path is not UTF-8" for a path that is not valid text.
kelva_base::Status register_cache_source(kelva_engine::App& app);
kelva_base::Status register_cache_source_at(kelva_engine::App& app, const std::filesystem::path& cache);

// Inserts the log sinks of the installed logger as a resource.
void insert_log_sinks(kelva_engine::App& app, const logging::Sinks& sinks);

// Frame runners: step frames at about 60 a second until an exit is requested (a window close,
// or SIGINT/SIGTERM); the return value is the exit code asked for.
int run_paced(kelva_engine::App& app);

}  // namespace kelva_app
