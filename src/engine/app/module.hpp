#pragma once
// What an app is built from, and how a frame asks it to stop.
#include "engine/ecs_fwd.hpp"

namespace kelva_engine {

// A build step that adds resources, messages and systems to the app.
class Module {
public:
    virtual ~Module() = default;
    virtual void build(App& app) = 0;
    // Called once when the app has been built, before the first frame.
    virtual void finish(App&) {}
};

// Asks the runner to stop after this frame; the process exits with `code`.
struct AppExit {
    int code = 0;
    static AppExit success() { return AppExit{0}; }
    static AppExit error(int code) { return AppExit{code == 0 ? 1 : code}; }
};

}  // namespace kelva_engine
