#pragma once
// Turns a world's cached animations file into the `Animations` asset.
#include <string_view>

#include "assets/animation/animations.hpp"
#include "base/error.hpp"
#include "engine/assets/sources.hpp"

namespace kelva_assets::animation {

struct AnimationLoader {
    static constexpr std::string_view type_name = "kelva_assets::animation::AnimationLoader";
    static constexpr std::string_view extension = "animations";
    // The reader's error as it stands, or the document check's.
    static kelva_base::Result<Animations> load(std::string_view bytes, const kelva_engine::assets::AssetPath& path);
};

}  // namespace kelva_assets::animation
