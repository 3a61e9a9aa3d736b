#pragma once
// Buffers, images and samplers. Buffers and images are move-only owners; dropping one hands
// its destruction to the frame ring, so a resource dropped while a frame in flight still
// reads it lives until that frame is done.
#include "base/error.hpp"
#include "engine/assets/image.hpp"
#include "engine/assets/mesh.hpp"
#include "engine/gpu/memory.hpp"

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_map>

namespace kelva_engine::gpu {

class Context;

class Buffer {
public:
    Buffer() = default;
    static kelva_base::Result<Buffer> create(Context& ctx, VkDeviceSize size, VkBufferUsageFlags usage, MemoryUse use);
    ~Buffer() { reset(); }
    Buffer(Buffer&& other) noexcept { *this = std::move(other); }
    Buffer& operator=(Buffer&& other) noexcept;

    void reset();  // destruction deferred past the frames in flight
    VkBuffer handle() const { return buffer_; }
    VkDeviceSize size() const { return size_; }
    std::byte* mapped() const { return allocation_.mapped; }
    explicit operator bool() const { return buffer_ != VK_NULL_HANDLE; }
    // Copies into a host-visible buffer.
    void write(std::span<const std::byte> bytes, VkDeviceSize offset = 0);

private:
    Context* ctx_ = nullptr;
    VkBuffer buffer_ = VK_NULL_HANDLE;
    Allocation allocation_;
    VkDeviceSize size_ = 0;
};

struct ImageDesc {
    uint32_t width = 1;
    uint32_t height = 1;
    VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
    VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
};

bool is_depth_format(VkFormat format);
VkFormat vertex_format(assets::VertexFormat format);
// Bytes per texel of the uncompressed formats the renderer uses; 0 for others.
uint32_t texel_size(VkFormat format);
// Records a whole-pipeline barrier moving one image (its first mip level and layer) between
// layouts: few transitions a frame, and they must never be wrong.
void layout_barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout from, VkImageLayout to);

class Image {
public:
    Image() = default;
    static kelva_base::Result<Image> create(Context& ctx, const ImageDesc& desc);
    ~Image() { reset(); }
    Image(Image&& other) noexcept { *this = std::move(other); }
    Image& operator=(Image&& other) noexcept;

    void reset();
    VkImage handle() const { return image_; }
    VkImageView view() const { return view_; }
    const ImageDesc& desc() const { return desc_; }
    explicit operator bool() const { return image_ != VK_NULL_HANDLE; }

    // The layout the image is in once every recorded command has run.
    VkImageLayout layout() const { return layout_; }
    // Records a full barrier into `layout` (no-op when already there).
    void transition(VkCommandBuffer cmd, VkImageLayout layout);
    // Records that a render pass left the image in `layout`.
    void assume_layout(VkImageLayout layout) { layout_ = layout; }

    // Uploads tightly packed texels through a staging buffer and leaves the image shader-readable.
    kelva_base::Status upload(std::span<const std::byte> texels);

private:
    Context* ctx_ = nullptr;
    VkImage image_ = VK_NULL_HANDLE;
    VkImageView view_ = VK_NULL_HANDLE;
    Allocation allocation_;
    ImageDesc desc_;
    VkImageLayout layout_ = VK_IMAGE_LAYOUT_UNDEFINED;
};

// Samplers are described by the asset layer's descriptor.
using SamplerDesc = assets::SamplerDescriptor;
using assets::AddressMode;
using assets::Filter;

struct SamplerDescHash {
    size_t operator()(const SamplerDesc& d) const;
};

class SamplerCache {
public:
    explicit SamplerCache(Context& ctx) : ctx_(ctx) {}
    ~SamplerCache();
    kelva_base::Result<VkSampler> get(const SamplerDesc& desc);
    size_t size() const;

private:
    Context& ctx_;
    mutable std::mutex mutex_;
    std::unordered_map<SamplerDesc, VkSampler, SamplerDescHash> samplers_;
};

}  // namespace kelva_engine::gpu
