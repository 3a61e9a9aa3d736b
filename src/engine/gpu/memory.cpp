#include "engine/gpu/memory.hpp"

#include <fmt/core.h>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;

Allocator::Allocator(VkPhysicalDevice physical, VkDevice device) : device_(device) {
    vkGetPhysicalDeviceMemoryProperties(physical, &properties_);
}

Allocator::~Allocator() {
    for (auto& b : blocks_)
        if (b) vkFreeMemory(device_, b->memory, nullptr);
}

size_t Allocator::block_count() const {
    size_t n = 0;
    for (auto& b : blocks_) n += b != nullptr;
    return n;
}

Result<uint32_t> Allocator::pick_type(uint32_t allowed, MemoryUse use) const {
    VkMemoryPropertyFlags required = 0, preferred = 0;
    switch (use) {
    case MemoryUse::Device: preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case MemoryUse::Upload:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        break;
    case MemoryUse::Readback:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        break;
    }
    int fallback = -1;
    for (uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
        if (!(allowed & (1u << i))) continue;
        VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        if ((flags & preferred) == preferred) return i;
        if (fallback < 0) fallback = int(i);
    }
    if (fallback >= 0) return uint32_t(fallback);
    return Error(fmt::format("no device memory type fits (allowed types {:#x})", allowed));
}

bool Allocator::carve(Block& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize& offset) {
    for (auto it = block.free.begin(); it != block.free.end(); ++it) {
        VkDeviceSize start = (it->first + alignment - 1) / alignment * alignment;
        VkDeviceSize end = it->first + it->second;
        if (start + size > end) continue;
        VkDeviceSize head = start - it->first;
        VkDeviceSize tail = end - (start + size);
        VkDeviceSize range_start = it->first;
        block.free.erase(it);
        if (head) block.free.emplace(range_start, head);
        if (tail) block.free.emplace(start + size, tail);
        offset = start;
        return true;
    }
    return false;
}

Result<Allocation> Allocator::allocate(const VkMemoryRequirements& needs, MemoryUse use, ResourceKind kind) {
    KELVA_TRY_ASSIGN(uint32_t type, pick_type(needs.memoryTypeBits, use));
    VkDeviceSize alignment = needs.alignment ? needs.alignment : 1;
    for (uint32_t i = 0; i < blocks_.size(); ++i) {
        Block* b = blocks_[i].get();
        if (!b || b->type != type || b->kind != kind) continue;
        VkDeviceSize offset = 0;
        if (carve(*b, needs.size, alignment, offset)) {
            ++b->live;
            return Allocation{b->memory, offset, needs.size, b->mapped ? b->mapped + offset : nullptr, i};
        }
    }
    // A resource larger than half a block gets a block of its own size.
    auto block = std::make_unique<Block>();
    block->size = needs.size > block_size / 2 ? needs.size : block_size;
    block->type = type;
    block->kind = kind;
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = block->size;
    info.memoryTypeIndex = type;
    if (VkResult r = vkAllocateMemory(device_, &info, nullptr, &block->memory); r != VK_SUCCESS)
        return Error(fmt::format("device memory allocation of {} bytes failed (VkResult {})", block->size, int(r)));
    if (properties_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        void* p = nullptr;
        if (VkResult r = vkMapMemory(device_, block->memory, 0, VK_WHOLE_SIZE, 0, &p); r != VK_SUCCESS) {
            vkFreeMemory(device_, block->memory, nullptr);
            return Error(fmt::format("mapping device memory failed (VkResult {})", int(r)));
        }
        block->mapped = static_cast<std::byte*>(p);
    }
    block->free.emplace(0, block->size);
    VkDeviceSize offset = 0;
    carve(*block, needs.size, alignment, offset);  // offset 0 of a fresh block always fits
    block->live = 1;
    uint32_t index = 0;
    while (index < blocks_.size() && blocks_[index]) ++index;
    if (index == blocks_.size()) blocks_.emplace_back();
    Allocation a{block->memory, offset, needs.size, block->mapped ? block->mapped + offset : nullptr, index};
    blocks_[index] = std::move(block);
    return a;
}

void Allocator::release(const Allocation& a) {
    if (!a.valid() || a.block >= blocks_.size() || !blocks_[a.block]) return;
    Block& b = *blocks_[a.block];
    auto [it, inserted] = b.free.emplace(a.offset, a.size);
    if (!inserted) return;  // released twice: keep the books straight
    // Merge with the following and the preceding free range.
    auto next = std::next(it);
    if (next != b.free.end() && it->first + it->second == next->first) {
        it->second += next->second;
        b.free.erase(next);
    }
    if (it != b.free.begin()) {
        auto prev = std::prev(it);
        if (prev->first + prev->second == it->first) {
            prev->second += it->second;
            b.free.erase(it);
        }
    }
    if (--b.live == 0) {
        vkFreeMemory(device_, b.memory, nullptr);
        blocks_[a.block].reset();
    }
}

}  // namespace kelva_engine::gpu
