#pragma once
// Presenting to a window: the present mode choice and a swapchain that is recreated when the
// window's size changes or the surface reports it out of date; a 0x0 window draws nothing.
#include "base/error.hpp"
#include "engine/gpu/pipeline.hpp"
#include "engine/gpu/resources.hpp"
#include "engine/window/primary_window.hpp"

#include <vulkan/vulkan.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelva_engine::gpu {

class Context;

using PresentMode = window::PresentMode;

struct PresentChoice {
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    bool fell_back = false;  // the wanted mode is not offered: FIFO instead
};

// AutoVsync: FIFO_RELAXED, else FIFO. AutoNoVsync: IMMEDIATE, MAILBOX, FIFO. Others: that
// mode, else FIFO (reported as a fallback).
PresentChoice choose_present_mode(PresentMode wanted, std::span<const VkPresentModeKHR> available);
std::string_view present_mode_name(VkPresentModeKHR mode);

// What the window layer gives the renderer.
struct WindowSurface {
    std::vector<std::string> instance_extensions;
    std::function<kelva_base::Result<VkSurfaceKHR>(VkInstance)> create_surface;
    std::function<std::pair<uint32_t, uint32_t>()> drawable_size;
    PresentMode present_mode = PresentMode::AutoVsync;
    // Kept alive until the surface is gone (the window the surface belongs to).
    std::shared_ptr<void> owner = nullptr;
};

class Swapchain {
public:
    static kelva_base::Result<std::unique_ptr<Swapchain>> create(Context& ctx, PipelineCache& cache, VkSurfaceKHR surface,
                                                                 std::function<std::pair<uint32_t, uint32_t>()> drawable_size,
                                                                 PresentMode mode, std::shared_ptr<void> owner = nullptr);
    ~Swapchain();

    struct Frame {
        uint32_t index = 0;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        VkSemaphore acquired = VK_NULL_HANDLE;
        VkSemaphore rendered = VK_NULL_HANDLE;
    };
    // Inside a frame: the image to draw into, or nothing (0x0 window, or just recreated).
    kelva_base::Result<std::optional<Frame>> acquire();
    // After the frame was submitted.
    kelva_base::Status present(const Frame& frame);

    const RenderPassDesc& pass() const { return pass_; }
    VkRenderPass render_pass() const { return render_pass_; }
    VkExtent2D extent() const { return extent_; }
    VkPresentModeKHR mode() const { return mode_; }
    VkFormat format() const { return pass_.colors.empty() ? VK_FORMAT_UNDEFINED : pass_.colors[0].format; }
    VkImage image(uint32_t index) const { return images_[index]; }
    // Whether window images can be copied out (screenshots).
    bool readable() const { return readable_; }
    // Whether window images can be copied into (frames drawn offscreen first).
    bool writable() const { return writable_; }
    uint32_t recreations() const { return recreations_; }

private:
    Swapchain(Context& ctx, PipelineCache& cache) : ctx_(ctx), cache_(cache) {}
    kelva_base::Status build(uint32_t width, uint32_t height);
    void release();

    Context& ctx_;
    PipelineCache& cache_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::function<std::pair<uint32_t, uint32_t>()> drawable_size_;
    PresentMode wanted_ = PresentMode::AutoVsync;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkPresentModeKHR mode_ = VK_PRESENT_MODE_FIFO_KHR;
    VkExtent2D extent_{0, 0};
    RenderPassDesc pass_;
    VkRenderPass render_pass_ = VK_NULL_HANDLE;
    std::vector<VkImage> images_;
    bool readable_ = false;
    bool writable_ = false;
    std::vector<VkImageView> views_;
    std::vector<VkFramebuffer> framebuffers_;
    std::vector<VkSemaphore> rendered_;  // one per image
    std::vector<VkSemaphore> acquired_;  // one per frame slot
    Image depth_;
    bool stale_ = false;
    uint32_t recreations_ = 0;
    std::shared_ptr<void> owner_;
};

}  // namespace kelva_engine::gpu
