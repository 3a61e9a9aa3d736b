#pragma once
// The failure of a world's scripts document that does not read: it names the
// cached file and asks for a new export, with the reader's error (and its
// place in the text) as the cause.
#include "base/error.hpp"
#include "base/json.hpp"
#include "engine/assets/sources.hpp"

namespace kelva_assets::script {

kelva_base::Error script_cache_failure(const kelva_engine::assets::AssetPath& path, const kelva_base::json::Error& cause);

}  // namespace kelva_assets::script
