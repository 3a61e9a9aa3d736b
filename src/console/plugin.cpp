#include "console/plugin.hpp"

#include "console/command.hpp"
#include "console/dispatch.hpp"
#include "console/editor.hpp"
#include "console/input.hpp"
#include "console/preferences.hpp"
#include "console/registry.hpp"
#include "engine/input/module.hpp"

namespace kelva_console {

using namespace kelva_engine;

void ConsolePlugin::build(App& app) {
    app.init_resource<editor::Console>();
    input::register_keyboard_messages(app);
    // Both groups follow the framework's input group, which turns window events into keys. Without
    // the input module that group is empty: declare it so that ordering against it stays valid.
    app.configure_sets(PreUpdate, configure(kelva_engine::input::input_systems()));
    app.configure_sets(PreUpdate, configure(SystemSet(kConsoleInput)).after(kelva_engine::input::input_systems()));
    app.configure_sets(PreUpdate, configure(SystemSet(kConsoleDispatch))
                                      .after(kelva_engine::input::input_systems())
                                      .after(SystemSet(kConsoleInput)));
    app.add_systems(PreUpdate, KELVA_SYSTEM(kelva_console::input::capture).in_set(SystemSet(kConsoleInput)));
    app.add_systems(PreUpdate, KELVA_SYSTEM(kelva_console::dispatch).in_set(SystemSet(kConsoleDispatch)));
    World& world = app.world();
    Registry::register_command(world, {"commands", "commands", "?", false}, "kelva_console::list", &list);
    Registry::register_command(world, {"console", std::string(preferences::kUsage), "con", false},
                               "kelva_console::preferences::command", &preferences::command);
}

}  // namespace kelva_console
