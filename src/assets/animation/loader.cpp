#include "assets/animation/loader.hpp"

namespace kelva_assets::animation {

kelva_base::Result<Animations> AnimationLoader::load(std::string_view bytes, const kelva_engine::assets::AssetPath&) {
    auto animations = animations_from_bytes(bytes);
    if (!animations.ok()) return animations.error().to_error();
    KELVA_TRY(validate(*animations));
    return std::move(*animations);
}

}  // namespace kelva_assets::animation
