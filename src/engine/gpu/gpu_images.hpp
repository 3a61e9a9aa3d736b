#pragma once
// The render world's GPU copies of image assets, each with the sampler its descriptor names.
#include "base/error.hpp"
#include "engine/assets/image.hpp"
#include "engine/assets/store.hpp"
#include "engine/gpu/resources.hpp"

#include <span>
#include <unordered_map>

namespace kelva_engine::gpu {

VkFormat texture_format(kelva_engine::assets::TextureFormat format);

struct GpuImage {
    Image image;
    VkSampler sampler = VK_NULL_HANDLE;
};

// Uploads one image and finds its sampler.
kelva_base::Result<GpuImage> upload_image(Context& ctx, const kelva_engine::assets::Image& image);

class GpuImages {
public:
    // Applies one frame's image events: added or modified images are uploaded (again), images
    // no longer used or taken out of the store are dropped (after the frames using them).
    kelva_base::Status apply(Context& ctx, const kelva_engine::assets::Assets<kelva_engine::assets::Image>& images,
                             std::span<const kelva_engine::assets::AssetEvent> events);
    void insert(kelva_engine::assets::AssetId id, GpuImage image) { images_.insert_or_assign(id, std::move(image)); }
    void remove(kelva_engine::assets::AssetId id) { images_.erase(id); }
    const GpuImage* get(kelva_engine::assets::AssetId id) const;
    bool contains(kelva_engine::assets::AssetId id) const { return get(id) != nullptr; }

private:
    std::unordered_map<kelva_engine::assets::AssetId, GpuImage, kelva_engine::assets::AssetIdHash> images_;
};

}  // namespace kelva_engine::gpu
