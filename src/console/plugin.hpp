#pragma once
// The console module: its resource, groups, systems and built-in commands.
#include "engine/app/module.hpp"

namespace kelva_console {

inline constexpr const char* kConsoleInput = "ConsoleInput";
inline constexpr const char* kConsoleDispatch = "ConsoleDispatch";

class ConsolePlugin : public kelva_engine::Module {
public:
    void build(kelva_engine::App& app) override;
};

}  // namespace kelva_console
