#include "main/run.hpp"

namespace kelva {

// The world list comes from the install's WORLD.INI, whose reader is not part of this build yet.
kelva_base::Result<std::vector<std::string>> list_world_names(const kelva_assets::install::GameInstall&) {
    return kelva_base::Error("listing worlds is not available yet: this build has no WORLD.INI reader");
}

}  // namespace kelva
