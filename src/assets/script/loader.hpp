#pragma once
// Turns a world's cached scripts file into the `Scripts` asset.
#include <string_view>

#include "assets/script/scripts_document.hpp"
#include "base/error.hpp"
#include "engine/assets/sources.hpp"

namespace kelva_assets::script {

struct ScriptLoader {
    static constexpr std::string_view type_name = "kelva_assets::script::ScriptLoader";
    static constexpr std::string_view extension = "scripts";
    // A file that does not read asks for a new export; a document that reads but fails
    // its check fails with the check's own message.
    static kelva_base::Result<Scripts> load(std::string_view bytes, const kelva_engine::assets::AssetPath& path);
};

}  // namespace kelva_assets::script
