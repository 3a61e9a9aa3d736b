#include "engine/gpu/swapchain.hpp"

#include "engine/gpu/context.hpp"
#include "engine/log.hpp"

#include <fmt/core.h>

#include <algorithm>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {
constexpr std::string_view target = "kelva_engine::gpu";

bool offers(std::span<const VkPresentModeKHR> available, VkPresentModeKHR m) {
    return std::find(available.begin(), available.end(), m) != available.end();
}
}  // namespace

PresentChoice choose_present_mode(PresentMode wanted, std::span<const VkPresentModeKHR> available) {
    auto first_of = [&](std::initializer_list<VkPresentModeKHR> order) -> PresentChoice {
        for (VkPresentModeKHR m : order)
            if (offers(available, m)) return {m, false};
        return {VK_PRESENT_MODE_FIFO_KHR, false};  // every device offers FIFO
    };
    auto exactly = [&](VkPresentModeKHR m) -> PresentChoice {
        if (offers(available, m)) return {m, false};
        return {VK_PRESENT_MODE_FIFO_KHR, true};
    };
    switch (wanted) {
    case PresentMode::AutoVsync: return first_of({VK_PRESENT_MODE_FIFO_RELAXED_KHR, VK_PRESENT_MODE_FIFO_KHR});
    case PresentMode::AutoNoVsync:
        return first_of({VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR});
    case PresentMode::Fifo: return exactly(VK_PRESENT_MODE_FIFO_KHR);
    case PresentMode::FifoRelaxed: return exactly(VK_PRESENT_MODE_FIFO_RELAXED_KHR);
    case PresentMode::Immediate: return exactly(VK_PRESENT_MODE_IMMEDIATE_KHR);
    case PresentMode::Mailbox: return exactly(VK_PRESENT_MODE_MAILBOX_KHR);
    }
    return {VK_PRESENT_MODE_FIFO_KHR, false};
}

std::string_view present_mode_name(VkPresentModeKHR mode) {
    switch (mode) {
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return "Immediate";
    case VK_PRESENT_MODE_MAILBOX_KHR: return "Mailbox";
    case VK_PRESENT_MODE_FIFO_KHR: return "Fifo";
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return "FifoRelaxed";
    default: return "other";
    }
}

Result<std::unique_ptr<Swapchain>> Swapchain::create(Context& ctx, PipelineCache& cache, VkSurfaceKHR surface,
                                                     std::function<std::pair<uint32_t, uint32_t>()> drawable_size,
                                                     PresentMode mode, std::shared_ptr<void> owner) {
    std::unique_ptr<Swapchain> s(new Swapchain(ctx, cache));
    s->owner_ = std::move(owner);
    s->surface_ = surface;
    s->drawable_size_ = std::move(drawable_size);
    s->wanted_ = mode;
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(ctx.physical_device(), ctx.queue_family(), surface, &supported);
    if (!supported) return Error("the Vulkan device cannot present to this window");
    for (uint32_t i = 0; i < frames_in_flight; ++i) {
        VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore sem;
        KELVA_TRY(check(vkCreateSemaphore(ctx.device(), &info, nullptr, &sem), "vkCreateSemaphore"));
        s->acquired_.push_back(sem);
    }
    auto [w, h] = s->drawable_size_();
    if (w && h) KELVA_TRY(s->build(w, h));
    return s;
}

Swapchain::~Swapchain() {
    ctx_.wait_idle();
    release();
    for (VkSemaphore sem : acquired_) vkDestroySemaphore(ctx_.device(), sem, nullptr);
    if (swapchain_) vkDestroySwapchainKHR(ctx_.device(), swapchain_, nullptr);
    if (surface_) vkDestroySurfaceKHR(ctx_.instance(), surface_, nullptr);
}

void Swapchain::release() {
    for (VkFramebuffer fb : framebuffers_) vkDestroyFramebuffer(ctx_.device(), fb, nullptr);
    for (VkImageView v : views_) vkDestroyImageView(ctx_.device(), v, nullptr);
    for (VkSemaphore sem : rendered_) vkDestroySemaphore(ctx_.device(), sem, nullptr);
    framebuffers_.clear();
    views_.clear();
    rendered_.clear();
    depth_.reset();
}

Status Swapchain::build(uint32_t width, uint32_t height) {
    VkDevice dev = ctx_.device();
    VkSurfaceCapabilitiesKHR caps;
    KELVA_TRY(check(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(ctx_.physical_device(), surface_, &caps),
                    "vkGetPhysicalDeviceSurfaceCapabilitiesKHR"));
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(ctx_.physical_device(), surface_, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(ctx_.physical_device(), surface_, &count, formats.data());
    if (formats.empty()) return Error("the window offers no surface format");
    VkSurfaceFormatKHR format = formats[0];
    for (auto& f : formats)
        if (f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM) {
            format = f;
            break;
        }
    vkGetPhysicalDeviceSurfacePresentModesKHR(ctx_.physical_device(), surface_, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(ctx_.physical_device(), surface_, &count, modes.data());
    PresentChoice choice = choose_present_mode(wanted_, modes);
    if (choice.fell_back)
        log_warn(target, "the wanted present mode is not offered; presenting with {}", present_mode_name(choice.mode));
    if (!swapchain_ || choice.mode != mode_) log_info(target, "present mode: {}", present_mode_name(choice.mode));
    mode_ = choice.mode;

    extent_ = caps.currentExtent.width != UINT32_MAX
                  ? caps.currentExtent
                  : VkExtent2D{std::clamp(width, caps.minImageExtent.width, caps.maxImageExtent.width),
                               std::clamp(height, caps.minImageExtent.height, caps.maxImageExtent.height)};
    uint32_t images = std::max(caps.minImageCount + 1, 2u);
    if (caps.maxImageCount) images = std::min(images, caps.maxImageCount);
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface_;
    info.minImageCount = images;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = extent_;
    info.imageArrayLayers = 1;
    readable_ = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
    writable_ = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (readable_ ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0) |
                      (writable_ ? VK_IMAGE_USAGE_TRANSFER_DST_BIT : 0);
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = mode_;
    info.clipped = VK_TRUE;
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR fresh;
    KELVA_TRY(check(vkCreateSwapchainKHR(dev, &info, nullptr, &fresh), "vkCreateSwapchainKHR"));
    if (swapchain_) vkDestroySwapchainKHR(dev, swapchain_, nullptr);
    swapchain_ = fresh;

    pass_ = {};
    pass_.colors.push_back({format.format, true, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR});
    pass_.depth = VK_FORMAT_D32_SFLOAT;
    KELVA_TRY_ASSIGN(render_pass_, cache_.render_pass(pass_));
    KELVA_TRY_ASSIGN(depth_, Image::create(ctx_, {extent_.width, extent_.height, VK_FORMAT_D32_SFLOAT,
                                                  VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT}));
    vkGetSwapchainImagesKHR(dev, swapchain_, &count, nullptr);
    images_.assign(count, VK_NULL_HANDLE);
    vkGetSwapchainImagesKHR(dev, swapchain_, &count, images_.data());
    for (VkImage image : images_) {
        VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        v.image = image;
        v.viewType = VK_IMAGE_VIEW_TYPE_2D;
        v.format = format.format;
        v.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view;
        KELVA_TRY(check(vkCreateImageView(dev, &v, nullptr, &view), "vkCreateImageView"));
        views_.push_back(view);
        VkImageView attachments[] = {view, depth_.view()};
        VkFramebufferCreateInfo fb{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fb.renderPass = render_pass_;
        fb.attachmentCount = 2;
        fb.pAttachments = attachments;
        fb.width = extent_.width;
        fb.height = extent_.height;
        fb.layers = 1;
        VkFramebuffer framebuffer;
        KELVA_TRY(check(vkCreateFramebuffer(dev, &fb, nullptr, &framebuffer), "vkCreateFramebuffer"));
        framebuffers_.push_back(framebuffer);
        VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore sem;
        KELVA_TRY(check(vkCreateSemaphore(dev, &si, nullptr, &sem), "vkCreateSemaphore"));
        rendered_.push_back(sem);
    }
    stale_ = false;
    return {};
}

Result<std::optional<Swapchain::Frame>> Swapchain::acquire() {
    auto [w, h] = drawable_size_();
    if (w == 0 || h == 0) return std::optional<Frame>();  // minimised: nothing to draw
    if (stale_ || !swapchain_ || w != extent_.width || h != extent_.height) {
        // Whatever still uses the old images must be done first.
        vkQueueWaitIdle(ctx_.queue());
        release();
        KELVA_TRY(build(w, h));
        ++recreations_;
    }
    VkSemaphore acquired = acquired_[ctx_.frame_slot()];
    uint32_t index = 0;
    VkResult r = vkAcquireNextImageKHR(ctx_.device(), swapchain_, UINT64_MAX, acquired, VK_NULL_HANDLE, &index);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        stale_ = true;
        return std::optional<Frame>();
    }
    if (r == VK_SUBOPTIMAL_KHR)
        stale_ = true;  // draw this one, rebuild before the next
    else
        KELVA_TRY(check(r, "vkAcquireNextImageKHR"));
    return std::optional<Frame>(Frame{index, framebuffers_[index], acquired, rendered_[index]});
}

Status Swapchain::present(const Frame& frame) {
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &frame.rendered;
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &frame.index;
    VkResult r = vkQueuePresentKHR(ctx_.queue(), &info);
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
        stale_ = true;
        return {};
    }
    return check(r, "vkQueuePresentKHR");
}

}  // namespace kelva_engine::gpu
