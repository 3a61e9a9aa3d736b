#pragma once
// Image assets: texels on the CPU, their format and the sampler the renderer should use.
#include <cstdint>
#include <variant>
#include <vector>

namespace kelva_engine::assets {

enum class Filter : uint8_t { Nearest, Linear };
enum class AddressMode : uint8_t { Repeat, MirrorRepeat, ClampToEdge, ClampToBorder };

// What a sampler is; the renderer shares one device sampler per distinct descriptor.
struct SamplerDescriptor {
    AddressMode address_u = AddressMode::ClampToEdge;
    AddressMode address_v = AddressMode::ClampToEdge;
    AddressMode address_w = AddressMode::ClampToEdge;
    Filter mag_filter = Filter::Nearest;
    Filter min_filter = Filter::Nearest;
    Filter mipmap_filter = Filter::Nearest;
    float lod_min = 0.0f;
    float lod_max = 32.0f;
    uint16_t anisotropy_clamp = 1;  // 1: off
    bool operator==(const SamplerDescriptor&) const = default;
};

// The renderer's default sampler, or an explicit one.
struct DefaultSampler {
    bool operator==(const DefaultSampler&) const = default;
};
using ImageSampler = std::variant<DefaultSampler, SamplerDescriptor>;

// The default descriptor the renderer samples with when an image names none.
inline SamplerDescriptor default_sampler_descriptor() { return SamplerDescriptor{}; }

enum class TextureFormat : uint8_t {
    R8Unorm,
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Rgba32Uint,
    Rgba32Float,
    Bc1RgbaUnorm,
    Bc1RgbaUnormSrgb,
    Bc3RgbaUnorm,
    Bc3RgbaUnormSrgb,
    Bc7RgbaUnorm,
    Bc7RgbaUnormSrgb,
};

bool is_srgb(TextureFormat format);
// Bytes per texel; 0 for block-compressed formats.
uint32_t texel_bytes(TextureFormat format);

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    TextureFormat format = TextureFormat::Rgba8UnormSrgb;
    std::vector<uint8_t> data;
    ImageSampler sampler = DefaultSampler{};
};

}  // namespace kelva_engine::assets
