#pragma once
// Our own device-memory sub-allocator: few large blocks per memory type, ranges handed out
// first-fit and merged back on release. Buffers and images never share a block, so the
// device's buffer/image granularity never matters.
#include "base/error.hpp"

#include <vulkan/vulkan.h>

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace kelva_engine::gpu {

enum class MemoryUse {
    Device,    // GPU only
    Upload,    // CPU writes, GPU reads (host visible, coherent)
    Readback,  // GPU writes, CPU reads (host visible, cached when offered)
};

enum class ResourceKind { Linear, Optimal };

struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    std::byte* mapped = nullptr;  // set for host-visible memory
    uint32_t block = UINT32_MAX;
    bool valid() const { return memory != VK_NULL_HANDLE; }
};

class Allocator {
public:
    static constexpr VkDeviceSize block_size = VkDeviceSize{32} << 20;

    Allocator(VkPhysicalDevice physical, VkDevice device);
    ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    kelva_base::Result<Allocation> allocate(const VkMemoryRequirements& needs, MemoryUse use, ResourceKind kind);
    void release(const Allocation& allocation);

    // Blocks currently held from the device (for tests and statistics).
    size_t block_count() const;

private:
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        uint32_t type = 0;
        ResourceKind kind = ResourceKind::Linear;
        std::byte* mapped = nullptr;
        std::map<VkDeviceSize, VkDeviceSize> free;  // offset -> size
        size_t live = 0;
    };
    kelva_base::Result<uint32_t> pick_type(uint32_t allowed, MemoryUse use) const;
    bool carve(Block& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize& offset);

    VkDevice device_;
    VkPhysicalDeviceMemoryProperties properties_{};
    std::vector<std::unique_ptr<Block>> blocks_;  // index = Allocation::block; empty slots reused
};

}  // namespace kelva_engine::gpu
