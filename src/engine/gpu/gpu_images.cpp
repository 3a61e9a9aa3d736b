#include "engine/gpu/gpu_images.hpp"

#include "engine/gpu/context.hpp"

#include <fmt/core.h>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Status;
using kelva_engine::assets::AssetEventKind;
using kelva_engine::assets::TextureFormat;

VkFormat texture_format(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8Unorm: return VK_FORMAT_R8_UNORM;
    case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgba32Uint: return VK_FORMAT_R32G32B32A32_UINT;
    case TextureFormat::Rgba32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case TextureFormat::Bc1RgbaUnorm: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case TextureFormat::Bc1RgbaUnormSrgb: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
    case TextureFormat::Bc3RgbaUnorm: return VK_FORMAT_BC3_UNORM_BLOCK;
    case TextureFormat::Bc3RgbaUnormSrgb: return VK_FORMAT_BC3_SRGB_BLOCK;
    case TextureFormat::Bc7RgbaUnorm: return VK_FORMAT_BC7_UNORM_BLOCK;
    case TextureFormat::Bc7RgbaUnormSrgb: return VK_FORMAT_BC7_SRGB_BLOCK;
    }
    return VK_FORMAT_UNDEFINED;
}

kelva_base::Result<GpuImage> upload_image(Context& ctx, const kelva_engine::assets::Image& image) {
    if (kelva_engine::assets::texel_bytes(image.format) == 0)
        return Error("the image has a compressed format the uploader does not take");
    GpuImage g;
    KELVA_TRY_ASSIGN(g.image, Image::create(ctx, {image.width, image.height, texture_format(image.format),
                                                  VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT}));
    KELVA_TRY(g.image.upload(std::as_bytes(std::span(image.data))));
    const auto* explicit_sampler = std::get_if<kelva_engine::assets::SamplerDescriptor>(&image.sampler);
    KELVA_TRY_ASSIGN(g.sampler, ctx.samplers().get(explicit_sampler ? *explicit_sampler
                                                                    : kelva_engine::assets::default_sampler_descriptor()));
    return g;
}

Status GpuImages::apply(Context& ctx, const kelva_engine::assets::Assets<kelva_engine::assets::Image>& images,
                        std::span<const kelva_engine::assets::AssetEvent> events) {
    for (const auto& e : events) {
        if (e.kind == AssetEventKind::Unused || e.kind == AssetEventKind::Removed) {
            images_.erase(e.id);  // the image's destruction waits for its frames
            continue;
        }
        if (e.kind != AssetEventKind::Added && e.kind != AssetEventKind::Modified) continue;
        const auto* image = images.get(e.id);
        if (!image) continue;
        auto g = upload_image(ctx, *image);
        if (!g) return g.error().context(fmt::format("uploading image {}", e.id.index));
        images_.insert_or_assign(e.id, std::move(g).value());
    }
    return {};
}

const GpuImage* GpuImages::get(kelva_engine::assets::AssetId id) const {
    auto it = images_.find(id);
    return it == images_.end() ? nullptr : &it->second;
}

}  // namespace kelva_engine::gpu
