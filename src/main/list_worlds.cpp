#include "assets/scene/world_list.hpp"
#include "main/run.hpp"

namespace kelva {

kelva_base::Result<std::vector<std::string>> list_world_names(const kelva_assets::install::GameInstall& install) {
    return kelva_assets::scene::list_worlds(install.root);
}

}  // namespace kelva
