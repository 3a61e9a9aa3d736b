#pragma once
// Assembly of the interactive application, windowed or headless.
#include <cstdint>
#include <memory>
#include <string>

#include "app/app_modules.hpp"
#include "engine/ecs_fwd.hpp"
#include "main/run.hpp"

namespace kelva {

// The control server's listen address.
struct ControlAddr {
    std::string addr;
};

// The world the first scene request names (the settings' scene or --scene).
struct InitialScene {
    std::string world;
};

// Sends the success exit request once the primary window was asked to close.
void exit_when_primary_window_closes(kelva_engine::MessageReader<kelva_app::WindowCloseRequested> closes,
                                     kelva_engine::MessageWriter<kelva_engine::AppExit> exits);

kelva_base::Result<std::unique_ptr<kelva_engine::App>> assemble_application(const Args& args,
                                                                            const LaunchChoices& choices);

}  // namespace kelva
