#include "engine/gpu/target.hpp"

#include "engine/gpu/context.hpp"

#include <fmt/core.h>

#include <cstring>
#include <span>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;

namespace {
Result<VkFramebuffer> framebuffer(Context& ctx, VkRenderPass pass, const std::vector<VkImageView>& views, uint32_t width,
                                  uint32_t height) {
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = pass;
    info.attachmentCount = uint32_t(views.size());
    info.pAttachments = views.data();
    info.width = width;
    info.height = height;
    info.layers = 1;
    VkFramebuffer fb;
    KELVA_TRY(check(vkCreateFramebuffer(ctx.device(), &info, nullptr, &fb), "vkCreateFramebuffer"));
    return fb;
}

void begin_pass(VkCommandBuffer cmd, VkRenderPass pass, VkFramebuffer fb, uint32_t width, uint32_t height,
                std::span<const VkClearValue> clears) {
    VkRenderPassBeginInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    info.renderPass = pass;
    info.framebuffer = fb;
    info.renderArea = {{0, 0}, {width, height}};
    info.clearValueCount = uint32_t(clears.size());
    info.pClearValues = clears.data();
    vkCmdBeginRenderPass(cmd, &info, VK_SUBPASS_CONTENTS_INLINE);
    VkViewport viewport{0, 0, float(width), float(height), 0.0f, 1.0f};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetScissor(cmd, 0, 1, &scissor);
}
}  // namespace

Result<ImageTarget> ImageTarget::create(Context& ctx, PipelineCache& cache, uint32_t width, uint32_t height,
                                        VkFormat format, bool depth, bool color_input, PrepassKinds prepass,
                                        bool transmission) {
    if ((prepass.any() || transmission) && !depth) return Error("a prepass or transmission needs the target's depth image");
    ImageTarget t;
    t.ctx_ = &ctx;
    KELVA_TRY_ASSIGN(t.color_, Image::create(ctx, {width, height, format,
                                                   VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                                       VK_IMAGE_USAGE_SAMPLED_BIT |
                                                       (color_input ? VkImageUsageFlags(VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT) : 0u)}));
    t.pass_.colors.push_back({format, true, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL});
    t.pass_.color_input = color_input;
    std::vector<VkImageView> views{t.color_.view()};
    if (depth) {
        KELVA_TRY_ASSIGN(t.depth_, Image::create(ctx, {width, height, VK_FORMAT_D32_SFLOAT,
                                                       VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT}));
        t.pass_.depth = VK_FORMAT_D32_SFLOAT;
        t.pass_.depth_load = prepass.any();
        t.pass_.depth_store = transmission;
        views.push_back(t.depth_.view());
    }
    KELVA_TRY_ASSIGN(t.render_pass_, cache.render_pass(t.pass_));
    KELVA_TRY_ASSIGN(t.framebuffer_, framebuffer(ctx, t.render_pass_, views, width, height));
    if (transmission) {
        KELVA_TRY_ASSIGN(t.transmission_, Image::create(ctx, {width, height, format,
                                                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                                                  VK_IMAGE_USAGE_TRANSFER_SRC_BIT}));
        // Same attachments, so one framebuffer serves both passes.
        RenderPassDesc more = t.pass_;
        more.colors[0].clear = false;
        more.colors[0].load_layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        more.depth_load = true;
        KELVA_TRY_ASSIGN(t.continue_pass_, cache.render_pass(more));
    }
    if (prepass.any()) {
        t.prepass_kinds_ = prepass;
        std::vector<VkImageView> prepass_views;
        if (prepass.normals) {
            KELVA_TRY_ASSIGN(t.normals_, Image::create(ctx, {width, height, VK_FORMAT_R8G8B8A8_UNORM,
                                                             VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                                                 VK_IMAGE_USAGE_TRANSFER_SRC_BIT}));
            t.prepass_desc_.colors.push_back({VK_FORMAT_R8G8B8A8_UNORM, true, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL});
            prepass_views.push_back(t.normals_.view());
        }
        t.prepass_desc_.depth = VK_FORMAT_D32_SFLOAT;
        t.prepass_desc_.depth_store = true;
        prepass_views.push_back(t.depth_.view());
        KELVA_TRY_ASSIGN(t.prepass_pass_, cache.render_pass(t.prepass_desc_));
        KELVA_TRY_ASSIGN(t.prepass_framebuffer_, framebuffer(ctx, t.prepass_pass_, prepass_views, width, height));
    }
    return t;
}

ImageTarget& ImageTarget::operator=(ImageTarget&& o) noexcept {
    if (this == &o) return *this;
    release_framebuffer();
    ctx_ = o.ctx_;
    color_ = std::move(o.color_);
    depth_ = std::move(o.depth_);
    normals_ = std::move(o.normals_);
    transmission_ = std::move(o.transmission_);
    continue_pass_ = o.continue_pass_;
    pass_ = o.pass_;
    prepass_desc_ = o.prepass_desc_;
    prepass_kinds_ = o.prepass_kinds_;
    render_pass_ = o.render_pass_;
    prepass_pass_ = o.prepass_pass_;
    framebuffer_ = std::exchange(o.framebuffer_, VK_NULL_HANDLE);
    prepass_framebuffer_ = std::exchange(o.prepass_framebuffer_, VK_NULL_HANDLE);
    return *this;
}

ImageTarget::~ImageTarget() { release_framebuffer(); }

void ImageTarget::release_framebuffer() {
    for (VkFramebuffer* slot : {&framebuffer_, &prepass_framebuffer_}) {
        if (!*slot) continue;
        Context* ctx = ctx_;
        VkFramebuffer fb = std::exchange(*slot, VK_NULL_HANDLE);
        ctx->defer([ctx, fb] { vkDestroyFramebuffer(ctx->device(), fb, nullptr); });
    }
}

void ImageTarget::begin(VkCommandBuffer cmd, std::array<float, 4> clear) {
    VkClearValue values[2]{};
    std::memcpy(values[0].color.float32, clear.data(), sizeof(float) * 4);
    values[1].depthStencil = {0.0f, 0};
    begin_pass(cmd, render_pass_, framebuffer_, width(), height(), std::span(values, depth_ ? 2 : 1));
}

void ImageTarget::begin_prepass(VkCommandBuffer cmd) {
    VkClearValue values[2]{};
    values[prepass_kinds_.normals ? 1 : 0].depthStencil = {0.0f, 0};
    begin_pass(cmd, prepass_pass_, prepass_framebuffer_, width(), height(), std::span(values, prepass_kinds_.normals ? 2 : 1));
}

void ImageTarget::copy_and_continue(VkCommandBuffer cmd) {
    color_.transition(cmd, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    transmission_.transition(cmd, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.extent = {width(), height(), 1};
    vkCmdCopyImage(cmd, color_.handle(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, transmission_.handle(),
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    transmission_.transition(cmd, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    begin_pass(cmd, continue_pass_, framebuffer_, width(), height(), {});
}

void ImageTarget::end_prepass(VkCommandBuffer cmd) {
    vkCmdEndRenderPass(cmd);
    if (prepass_kinds_.normals) normals_.assume_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
}

void ImageTarget::end(VkCommandBuffer cmd) {
    vkCmdEndRenderPass(cmd);
    // The pass leaves the colour image ready for copying out.
    color_.assume_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
}

Pixels unpack_rows(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch, VkFormat format) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.texel_bytes = texel_size(format);
    size_t row = size_t(width) * p.texel_bytes;
    p.bytes.resize(row * height);
    for (uint32_t y = 0; y < height; ++y) std::memcpy(p.bytes.data() + y * row, data + size_t(y) * pitch, row);
    if (format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB)
        for (size_t i = 0; i + 3 < p.bytes.size(); i += 4) std::swap(p.bytes[i], p.bytes[i + 2]);
    return p;
}

namespace {
struct Copy {
    uint32_t pitch;
    Buffer buffer;
};

// Copies an image already in TRANSFER_SRC layout into a fresh readback buffer.
Result<Copy> copy_out(Context& ctx, VkImage image, uint32_t width, uint32_t height, VkFormat format, VkCommandBuffer cmd) {
    uint32_t bpp = texel_size(format);
    if (bpp == 0 || is_depth_format(format))
        return Error(fmt::format("images of format {} cannot be read back", int(format)));
    uint32_t pitch = (width * bpp + readback_row_alignment - 1) / readback_row_alignment * readback_row_alignment;
    KELVA_TRY_ASSIGN(Buffer buffer, Buffer::create(ctx, VkDeviceSize(pitch) * height, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                   MemoryUse::Readback));
    VkBufferImageCopy region{};
    region.bufferRowLength = pitch / bpp;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.handle(), 1, &region);
    // Make the transfer visible to the host once the fence signals.
    VkMemoryBarrier2 host{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    host.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
    host.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    host.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
    host.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.memoryBarrierCount = 1;
    dep.pMemoryBarriers = &host;
    vkCmdPipelineBarrier2(cmd, &dep);
    return Copy{pitch, std::move(buffer)};
}

Result<Copy> record_copy(Context& ctx, Image& image, VkCommandBuffer cmd) {
    const ImageDesc& d = image.desc();
    if (texel_size(d.format) == 0 || is_depth_format(d.format))
        return Error(fmt::format("images of format {} cannot be read back", int(d.format)));
    image.transition(cmd, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    return copy_out(ctx, image.handle(), d.width, d.height, d.format, cmd);
}

// The result arrives when the frame that copied is done.
Readback deliver_with_frame(Context& ctx, Copy copy, uint32_t width, uint32_t height, VkFormat format) {
    auto state = std::make_shared<Readback::State>();
    state->buffer = std::move(copy.buffer);
    uint32_t pitch = copy.pitch;
    std::weak_ptr<Readback::State> weak = state;
    ctx.defer([weak, width, height, format, pitch] {
        if (auto s = weak.lock()) {
            s->pixels = unpack_rows(reinterpret_cast<const uint8_t*>(s->buffer.mapped()), width, height, pitch, format);
            s->buffer.reset();
            s->ready = true;
        }
    });
    return Readback(state);
}
}  // namespace

Result<Readback> read_image(Context& ctx, Image& image, VkCommandBuffer frame_cmd) {
    KELVA_TRY_ASSIGN(Copy copy, record_copy(ctx, image, frame_cmd));
    return deliver_with_frame(ctx, std::move(copy), image.desc().width, image.desc().height, image.desc().format);
}

Result<Readback> read_presented(Context& ctx, VkImage image, VkExtent2D extent, VkFormat format, VkCommandBuffer frame_cmd) {
    layout_barrier(frame_cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    Result<Copy> copy = copy_out(ctx, image, extent.width, extent.height, format, frame_cmd);
    layout_barrier(frame_cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    if (!copy) return std::move(copy).error();
    return deliver_with_frame(ctx, std::move(copy).value(), extent.width, extent.height, format);
}

Result<Pixels> Readback::take() {
    if (!ready()) return Error("the readback's frame has not finished yet");
    return std::move(state_->pixels);
}

Result<Pixels> read_image_now(Context& ctx, Image& image) {
    Copy copy;
    Result<Copy> recorded = Error("not recorded");
    KELVA_TRY(ctx.submit_now([&](VkCommandBuffer cmd) { recorded = record_copy(ctx, image, cmd); }));
    if (!recorded) return std::move(recorded).error();
    copy = std::move(recorded).value();
    const ImageDesc& d = image.desc();
    return unpack_rows(reinterpret_cast<const uint8_t*>(copy.buffer.mapped()), d.width, d.height, copy.pitch, d.format);
}

}  // namespace kelva_engine::gpu
