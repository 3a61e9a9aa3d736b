#include "engine/gpu/resources.hpp"

#include "engine/gpu/context.hpp"

#include <fmt/core.h>

#include <cstring>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

Result<Buffer> Buffer::create(Context& ctx, VkDeviceSize size, VkBufferUsageFlags usage, MemoryUse use) {
    Buffer b;
    b.ctx_ = &ctx;
    b.size_ = size;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size ? size : 1;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    KELVA_TRY(check(vkCreateBuffer(ctx.device(), &info, nullptr, &b.buffer_), "vkCreateBuffer"));
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(ctx.device(), b.buffer_, &needs);
    KELVA_TRY_ASSIGN(b.allocation_, ctx.allocator().allocate(needs, use, ResourceKind::Linear));
    KELVA_TRY(check(vkBindBufferMemory(ctx.device(), b.buffer_, b.allocation_.memory, b.allocation_.offset),
                    "vkBindBufferMemory"));
    return b;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this == &other) return *this;
    reset();
    ctx_ = other.ctx_;
    buffer_ = std::exchange(other.buffer_, VK_NULL_HANDLE);
    allocation_ = std::exchange(other.allocation_, Allocation{});
    size_ = std::exchange(other.size_, 0);
    return *this;
}

void Buffer::reset() {
    if (!ctx_) return;
    VkBuffer buffer = std::exchange(buffer_, VK_NULL_HANDLE);
    Allocation allocation = std::exchange(allocation_, Allocation{});
    if (buffer || allocation.valid()) {
        Context* ctx = ctx_;
        ctx->defer([ctx, buffer, allocation] {
            if (buffer) vkDestroyBuffer(ctx->device(), buffer, nullptr);
            ctx->allocator().release(allocation);
        });
    }
    size_ = 0;
}

void Buffer::write(std::span<const std::byte> bytes, VkDeviceSize offset) {
    if (allocation_.mapped && offset + bytes.size() <= size_)
        std::memcpy(allocation_.mapped + offset, bytes.data(), bytes.size());
}

VkFormat vertex_format(assets::VertexFormat format) {
    switch (format) {
    case assets::VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case assets::VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case assets::VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case assets::VertexFormat::Sint32x4: return VK_FORMAT_R32G32B32A32_SINT;
    case assets::VertexFormat::Uint32x4: return VK_FORMAT_R32G32B32A32_UINT;
    }
    return VK_FORMAT_UNDEFINED;
}

bool is_depth_format(VkFormat format) {
    switch (format) {
    case VK_FORMAT_D16_UNORM:
    case VK_FORMAT_D32_SFLOAT:
    case VK_FORMAT_D24_UNORM_S8_UINT:
    case VK_FORMAT_D32_SFLOAT_S8_UINT:
    case VK_FORMAT_X8_D24_UNORM_PACK32: return true;
    default: return false;
    }
}

uint32_t texel_size(VkFormat format) {
    switch (format) {
    case VK_FORMAT_R8_UNORM:
    case VK_FORMAT_R8_UINT: return 1;
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_R8G8B8A8_SRGB:
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_R32_UINT:
    case VK_FORMAT_R32_SFLOAT:
    case VK_FORMAT_D32_SFLOAT: return 4;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return 8;
    case VK_FORMAT_R32G32B32A32_UINT:
    case VK_FORMAT_R32G32B32A32_SINT:
    case VK_FORMAT_R32G32B32A32_SFLOAT: return 16;
    default: return 0;
    }
}

Result<Image> Image::create(Context& ctx, const ImageDesc& desc) {
    Image img;
    img.ctx_ = &ctx;
    img.desc_ = desc;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = desc.format;
    info.extent = {desc.width, desc.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = desc.usage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    KELVA_TRY(check(vkCreateImage(ctx.device(), &info, nullptr, &img.image_), "vkCreateImage"));
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(ctx.device(), img.image_, &needs);
    KELVA_TRY_ASSIGN(img.allocation_, ctx.allocator().allocate(needs, MemoryUse::Device, ResourceKind::Optimal));
    KELVA_TRY(check(vkBindImageMemory(ctx.device(), img.image_, img.allocation_.memory, img.allocation_.offset),
                    "vkBindImageMemory"));
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = img.image_;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = desc.format;
    view.subresourceRange = {
        VkImageAspectFlags(is_depth_format(desc.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0,
        1, 0, 1};
    KELVA_TRY(check(vkCreateImageView(ctx.device(), &view, nullptr, &img.view_), "vkCreateImageView"));
    return img;
}

Image& Image::operator=(Image&& other) noexcept {
    if (this == &other) return *this;
    reset();
    ctx_ = other.ctx_;
    image_ = std::exchange(other.image_, VK_NULL_HANDLE);
    view_ = std::exchange(other.view_, VK_NULL_HANDLE);
    allocation_ = std::exchange(other.allocation_, Allocation{});
    desc_ = other.desc_;
    layout_ = std::exchange(other.layout_, VK_IMAGE_LAYOUT_UNDEFINED);
    return *this;
}

void Image::reset() {
    if (!ctx_) return;
    VkImage image = std::exchange(image_, VK_NULL_HANDLE);
    VkImageView view = std::exchange(view_, VK_NULL_HANDLE);
    Allocation allocation = std::exchange(allocation_, Allocation{});
    if (image || view || allocation.valid()) {
        Context* ctx = ctx_;
        ctx->defer([ctx, image, view, allocation] {
            if (view) vkDestroyImageView(ctx->device(), view, nullptr);
            if (image) vkDestroyImage(ctx->device(), image, nullptr);
            ctx->allocator().release(allocation);
        });
    }
    layout_ = VK_IMAGE_LAYOUT_UNDEFINED;
}

void layout_barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout from, VkImageLayout to) {
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, 0, 1, 0, 1};
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.imageMemoryBarrierCount = 1;
    dep.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(cmd, &dep);
}

void Image::transition(VkCommandBuffer cmd, VkImageLayout layout) {
    if (layout == layout_) return;
    layout_barrier(cmd, image_,
                   VkImageAspectFlags(is_depth_format(desc_.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT),
                   layout_, layout);
    layout_ = layout;
}

Status Image::upload(std::span<const std::byte> texels) {
    uint64_t expected = uint64_t(desc_.width) * desc_.height * texel_size(desc_.format);
    if (expected == 0 || texels.size() != expected)
        return Error(fmt::format("image upload of {} bytes does not fit a {}x{} image of format {}", texels.size(),
                                 desc_.width, desc_.height, int(desc_.format)));
    KELVA_TRY_ASSIGN(Buffer staging, Buffer::create(*ctx_, texels.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, MemoryUse::Upload));
    staging.write(texels);
    return ctx_->submit_now([&](VkCommandBuffer cmd) {
        transition(cmd, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {desc_.width, desc_.height, 1};
        vkCmdCopyBufferToImage(cmd, staging.handle(), image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        transition(cmd, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    });
}

size_t SamplerDescHash::operator()(const SamplerDesc& d) const {
    size_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(d.address_u));
    mix(uint64_t(d.address_v));
    mix(uint64_t(d.address_w));
    mix(uint64_t(d.mag_filter));
    mix(uint64_t(d.min_filter));
    mix(uint64_t(d.mipmap_filter));
    uint32_t bits;
    std::memcpy(&bits, &d.lod_min, 4);
    mix(bits);
    std::memcpy(&bits, &d.lod_max, 4);
    mix(bits);
    mix(d.anisotropy_clamp);
    return h;
}

SamplerCache::~SamplerCache() {
    for (auto& [desc, sampler] : samplers_) vkDestroySampler(ctx_.device(), sampler, nullptr);
}

size_t SamplerCache::size() const {
    std::lock_guard lock(mutex_);
    return samplers_.size();
}

static VkSamplerAddressMode to_vk(AddressMode m) {
    switch (m) {
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::ClampToBorder: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

Result<VkSampler> SamplerCache::get(const SamplerDesc& d) {
    std::lock_guard lock(mutex_);
    if (auto it = samplers_.find(d); it != samplers_.end()) return it->second;
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = d.mag_filter == Filter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = d.min_filter == Filter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = d.mipmap_filter == Filter::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = to_vk(d.address_u);
    info.addressModeV = to_vk(d.address_v);
    info.addressModeW = to_vk(d.address_w);
    info.minLod = d.lod_min;
    info.maxLod = d.lod_max;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    // A device without anisotropic filtering samples the descriptor's other settings.
    if (d.anisotropy_clamp > 1 && ctx_.anisotropy_supported()) {
        info.anisotropyEnable = VK_TRUE;
        info.maxAnisotropy = std::min(float(d.anisotropy_clamp), ctx_.properties().limits.maxSamplerAnisotropy);
    }
    VkSampler sampler;
    KELVA_TRY(check(vkCreateSampler(ctx_.device(), &info, nullptr, &sampler), "vkCreateSampler"));
    samplers_.emplace(d, sampler);
    return sampler;
}

}  // namespace kelva_engine::gpu
