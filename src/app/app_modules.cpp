#include "base/files.hpp"
#include "app/app_modules.hpp"
#include "engine/window/primary_window.hpp"

#include <csignal>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/local_state.hpp"
#include "engine/input/module.hpp"

namespace kelva_app {

namespace {

std::atomic<bool> g_stop_signal{false};

extern "C" void on_stop_signal(int) { g_stop_signal.store(true); }

}  // namespace

void WindowModule::build(kelva_engine::App& app) {
    kelva_engine::input::ensure_input_module(app);
    app.insert_resource(PrimaryWindowHandle{window});
    app.add_message<WindowCloseRequested>();
    app.add_systems(kelva_engine::PreUpdate, KELVA_SYSTEM(kelva_app::window::poll_events)
                                                 .in_set(kelva_engine::input::input_systems())
                                                 .before(&kelva_engine::input::keyboard_input_system));
}

void window::poll_events(kelva_engine::ResMut<PrimaryWindowHandle> handle,
                         kelva_engine::MessageWriter<WindowCloseRequested> closes,
                         kelva_engine::MessageWriter<kelva_engine::input::KeyboardInput> keys) {
    const auto& window = handle.get().window;
    if (!window) return;
    WindowEvents events = window->poll_events();
    if (events.close_requested) closes.write(WindowCloseRequested{});
    for (auto& key : events.keys) keys.write(std::move(key));
}

kelva_base::Status register_cache_source_at(kelva_engine::App& app, const std::filesystem::path& cache) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(cache, ec);
    if (ec) return kelva_base::Error(ec.message());
    absolute = absolute.lexically_normal();
    std::string text = absolute.string();
    if (!kelva_base::valid_utf8(text)) return kelva_base::Error("cache path is not UTF-8");
    if (!app.world().contains_resource<AssetSources>()) app.insert_resource(AssetSources{});
    app.world().resource<AssetSources>().roots["cache"] = text;
    return {};
}

kelva_base::Status register_cache_source(kelva_engine::App& app) {
    return register_cache_source_at(app, local_state_cache_dir());
}

void insert_log_sinks(kelva_engine::App& app, const logging::Sinks& sinks) { app.insert_resource(sinks); }

int run_paced(kelva_engine::App& app) {
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    app.finish();
    auto next = std::chrono::steady_clock::now();
    const auto frame = std::chrono::microseconds(16667);
    for (;;) {
        app.update();
        if (auto code = app.take_exit()) return *code;
        if (g_stop_signal.load()) return 0;
        auto now = std::chrono::steady_clock::now();
        // A frame presented to a window was paced by the presentation itself.
        const auto* pacing = app.world().get_resource<kelva_engine::window::FramePacing>();
        if (pacing && pacing->presented) {
            next = now;
            continue;
        }
        next += frame;
        if (next > now) std::this_thread::sleep_until(next);
        else next = now;
    }
}

}  // namespace kelva_app
