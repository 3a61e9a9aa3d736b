#include <SDL2/SDL.h>
#include <fmt/core.h>

#include "app/app_modules.hpp"
#include "app/native_install.hpp"
#include "app/window_settings.hpp"
#include "engine/assets/module.hpp"
#include "engine/ecs.hpp"
#include "engine/gpu/render_world.hpp"
#include "engine/gpu/sdl_surface.hpp"
#include "engine/log.hpp"
#include "engine/input/module.hpp"
#include "game/state.hpp"
#include "main/application.hpp"
#include "main/run.hpp"
#include "main/session/launch_slot.hpp"
#include "world/animation/playback.hpp"
#include "world/lifecycle/lifecycle.hpp"

namespace kelva {

void exit_when_primary_window_closes(kelva_engine::MessageReader<kelva_app::WindowCloseRequested> closes,
                                     kelva_engine::MessageWriter<kelva_engine::AppExit> exits) {
    if (closes.is_empty()) return;
    closes.clear();
    exits.write(kelva_engine::AppExit::success());
}

kelva_base::Result<std::unique_ptr<kelva_engine::App>> assemble_application(const Args& args,
                                                                            const LaunchChoices& choices) {
    auto app = std::make_unique<kelva_engine::App>();
    if (auto sinks = kelva_app::logging::installed_sinks()) kelva_app::insert_log_sinks(*app, *sinks);
    KELVA_TRY(kelva_app::register_cache_source(*app));
    if (args.headless) {
        // A headless run has the input module too (no window feeds it): modules read the
        // keyboard stream and key state the same way in both kinds of run.
        kelva_engine::input::ensure_input_module(*app);
        // A headless run starts loading at once; its install was located by the entry.
        app->insert_state(kelva_game::AppState::Loading);
        if (choices.install) app->insert_resource(*choices.install);
    } else {
        KELVA_TRY_ASSIGN(std::unique_ptr<kelva_app::NativeWindow> opened,
                         kelva_app::NativeWindow::open(kelva_app::primary_window("kelva")));
        std::shared_ptr<kelva_app::NativeWindow> window(std::move(opened));
        // The renderer draws into the window; without a Vulkan device the run ends here.
        KELVA_TRY_ASSIGN(kelva_engine::gpu::WindowSurface surface,
                         kelva_engine::gpu::sdl_window_surface(static_cast<SDL_Window*>(window->sdl_window()),
                                                               window->settings().present_mode));
        surface.owner = window;
        KELVA_TRY_ASSIGN(kelva_engine::gpu::RenderModule render,
                         kelva_engine::gpu::RenderModule::create({.window = std::move(surface)}));
        kelva_engine::log_info("kelva", "rendering with {} ({})", render.adapter().name,
                            kelva_engine::gpu::adapter_type_name(render.adapter().type));
        app->add_module(std::move(render));
        app->add_module(kelva_app::WindowModule(window));
        app->init_state<kelva_game::AppState>();
        app->add_systems(kelva_engine::Last, KELVA_SYSTEM(kelva::exit_when_primary_window_closes));
        // The install is looked for here; without one the run stays in the selection state.
        if (auto root = kelva_app::launch::resolve_install(args.install.install))
            app->insert_resource(kelva_assets::install::GameInstall{*root});
    }
    // Loads of the cache go through the asset module; the animation module precedes the world's.
    app->add_module(kelva_engine::assets::AssetModule{});
    app->add_module(kelva_world::animation::AnimationPlugin{});
    app->add_module(kelva_world::lifecycle::WorldPlugin{});
    app->insert_resource(ControlAddr{choices.control_addr});
    app->insert_resource(choices.fidelity);
    app->insert_resource(InitialScene{choices.scene});
    if (choices.launch_slot) app->insert_resource(session::LaunchSlot{*choices.launch_slot});
    return app;
}

kelva_base::Status run_application(const Args& args, const LaunchChoices& choices) {
    KELVA_TRY_ASSIGN(std::unique_ptr<kelva_engine::App> app, assemble_application(args, choices));
    kelva_engine::log_info("kelva", "application assembled ({}), running", args.headless ? "headless" : "windowed");
    int code = kelva_app::run_paced(*app);
    kelva_engine::log_info("kelva", "application ended with code {}", code);
    return {};
}

}  // namespace kelva
