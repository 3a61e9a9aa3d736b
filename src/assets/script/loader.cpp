#include "assets/script/loader.hpp"

#include "assets/script/load_failure.hpp"

namespace kelva_assets::script {

kelva_base::Result<Scripts> ScriptLoader::load(std::string_view bytes, const kelva_engine::assets::AssetPath& path) {
    auto scripts = scripts_from_bytes(bytes);
    if (!scripts.ok()) return script_cache_failure(path, scripts.error());
    KELVA_TRY(validate_system_settings(*scripts));
    return std::move(*scripts);
}

}  // namespace kelva_assets::script
