#include "assets/script/load_failure.hpp"

#include <fmt/format.h>

namespace kelva_assets::script {

kelva_base::Error script_cache_failure(const kelva_engine::assets::AssetPath& path, const kelva_base::json::Error& cause) {
    return cause.to_error().context(fmt::format("script cache {}; re-export the world", path.display()));
}

}  // namespace kelva_assets::script
