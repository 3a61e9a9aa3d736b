#pragma once
// Offscreen image targets and reading images back to the CPU.
#include "base/error.hpp"
#include "engine/gpu/pipeline.hpp"
#include "engine/gpu/resources.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelva_engine::gpu {

// What a prepass writes before the main pass: depth (which the main pass then keeps), and
// world normals stored as normal * 0.5 + 0.5 in an RGBA8 image.
struct PrepassKinds {
    bool depth = false;
    bool normals = false;
    bool any() const { return depth || normals; }
    bool operator==(const PrepassKinds&) const = default;
};

// A colour image (and a reversed-Z D32 depth image when asked) drawn into by one render pass,
// after a prepass when one is asked for (which needs the depth image).
class ImageTarget {
public:
    static kelva_base::Result<ImageTarget> create(Context& ctx, PipelineCache& cache, uint32_t width, uint32_t height,
                                                  VkFormat format, bool depth, bool color_input = false,
                                                  PrepassKinds prepass = {}, bool transmission = false);
    ImageTarget() = default;
    ~ImageTarget();
    ImageTarget(ImageTarget&& o) noexcept { *this = std::move(o); }
    ImageTarget& operator=(ImageTarget&& o) noexcept;

    const RenderPassDesc& pass() const { return pass_; }
    const RenderPassDesc& prepass() const { return prepass_desc_; }
    PrepassKinds prepass_kinds() const { return prepass_kinds_; }
    Image& color() { return color_; }
    Image* normals() { return prepass_kinds_.normals ? &normals_ : nullptr; }
    // With transmission: a copy of the colour image, taken between parts of the frame.
    Image* transmission() { return transmission_ ? &transmission_ : nullptr; }
    uint32_t width() const { return color_.desc().width; }
    uint32_t height() const { return color_.desc().height; }

    // Starts the pass cleared to `clear` (depth to 0), with viewport and scissor covering the image.
    void begin(VkCommandBuffer cmd, std::array<float, 4> clear);
    void end(VkCommandBuffer cmd);
    // The prepass (depth cleared to 0, normals to 0), when the target has one.
    void begin_prepass(VkCommandBuffer cmd);
    void end_prepass(VkCommandBuffer cmd);
    // With transmission, after end(): copies the colour image to the transmission image and
    // starts a pass that goes on drawing over colour and depth (closed by end()).
    void copy_and_continue(VkCommandBuffer cmd);

private:
    void release_framebuffer();
    Context* ctx_ = nullptr;
    Image color_;
    Image depth_;
    Image normals_;
    Image transmission_;
    RenderPassDesc pass_;
    RenderPassDesc prepass_desc_;
    PrepassKinds prepass_kinds_;
    VkRenderPass render_pass_ = VK_NULL_HANDLE;
    VkRenderPass prepass_pass_ = VK_NULL_HANDLE;
    VkRenderPass continue_pass_ = VK_NULL_HANDLE;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    VkFramebuffer prepass_framebuffer_ = VK_NULL_HANDLE;
};

// Tightly packed texels read back from an image. 8-bit BGRA images come back as RGBA.
struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t texel_bytes = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* at(uint32_t x, uint32_t y) const { return bytes.data() + (size_t(y) * width + x) * texel_bytes; }
};

// Rows of a readback buffer start on this many bytes.
inline constexpr uint32_t readback_row_alignment = 256;

// Unpacks rows of `pitch` bytes into tight rows, turning BGRA into RGBA for 8-bit BGRA formats.
Pixels unpack_rows(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch, VkFormat format);

// An asynchronous readback: ready once the frame that copied the image is done.
class Readback {
public:
    bool ready() const { return state_ && state_->ready; }
    // The pixels once ready (moved out); an error before.
    kelva_base::Result<Pixels> take();

    // Shared with the frame that fills it.
    struct State {
        bool ready = false;
        Pixels pixels;
        Buffer buffer;
    };
    explicit Readback(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Readback() = default;

private:
    std::shared_ptr<State> state_;
};

// Records a copy of `image` into the frame being recorded; the result arrives with the frame.
kelva_base::Result<Readback> read_image(Context& ctx, Image& image, VkCommandBuffer frame_cmd);
// Records a copy of a window image that the frame's pass left ready for presenting (and leaves
// it so again).
kelva_base::Result<Readback> read_presented(Context& ctx, VkImage image, VkExtent2D extent, VkFormat format,
                                            VkCommandBuffer frame_cmd);
// Copies `image` now and waits for it.
kelva_base::Result<Pixels> read_image_now(Context& ctx, Image& image);

}  // namespace kelva_engine::gpu
