#include "engine/assets/image.hpp"

namespace kelva_engine::assets {

bool is_srgb(TextureFormat format) {
    switch (format) {
    case TextureFormat::Rgba8UnormSrgb:
    case TextureFormat::Bgra8UnormSrgb:
    case TextureFormat::Bc1RgbaUnormSrgb:
    case TextureFormat::Bc3RgbaUnormSrgb:
    case TextureFormat::Bc7RgbaUnormSrgb: return true;
    default: return false;
    }
}

uint32_t texel_bytes(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Rgba8UnormSrgb:
    case TextureFormat::Bgra8Unorm:
    case TextureFormat::Bgra8UnormSrgb: return 4;
    case TextureFormat::Rgba32Uint:
    case TextureFormat::Rgba32Float: return 16;
    default: return 0;
    }
}

}  // namespace kelva_engine::assets
