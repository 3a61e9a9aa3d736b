#pragma once
// Render passes, bind-group layouts, bind groups and graphics pipelines, each cached by its
// description so that equal descriptions share one device object.
#include "base/error.hpp"
#include "engine/gpu/resources.hpp"
#include "engine/gpu/shaders.hpp"

#include <vulkan/vulkan.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelva_engine::gpu {

class Context;

struct ColorAttachment {
    VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
    bool clear = true;  // else load
    VkImageLayout final_layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    VkImageLayout load_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;  // where a loading pass finds it
};

struct RenderPassDesc {
    std::vector<ColorAttachment> colors;
    VkFormat depth = VK_FORMAT_UNDEFINED;  // reversed Z: cleared to 0
    // The first colour attachment is also input attachment 0: fragments read what earlier draws
    // wrote (blending done in the shader), in rasterization order where the device allows.
    bool color_input = false;
    bool depth_load = false;   // keep what a prepass wrote, instead of clearing
    bool depth_store = false;  // for a later pass of the same frame
};

struct BindingDesc {
    uint32_t binding = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    VkShaderStageFlags stages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
};

struct BindGroupLayoutDesc {
    std::string label;
    std::vector<BindingDesc> bindings;
};

struct VertexAttribute {
    uint32_t location = 0;
    VkFormat format = VK_FORMAT_R32G32B32_SFLOAT;
    uint32_t offset = 0;
};

struct VertexBufferLayout {
    uint32_t stride = 0;
    std::vector<VertexAttribute> attributes;
};

struct ShaderRef {
    std::string path;
    std::vector<std::string> defines = {};
    // Specialisation constants: (constant id, 32-bit value).
    std::vector<std::pair<uint32_t, uint32_t>> constants = {};
};

enum class CompareOp : uint8_t { Never, Less, Equal, LessOrEqual, Greater, NotEqual, GreaterOrEqual, Always };

struct DepthState {
    bool write = true;
    CompareOp compare = CompareOp::Greater;  // reversed Z: nearer is greater
};

enum class BlendMode : uint8_t { Opaque, Alpha, Premultiplied };

struct PipelineDesc {
    std::string label;
    ShaderRef vertex;
    std::optional<ShaderRef> fragment;
    std::vector<VertexBufferLayout> buffers;
    std::vector<BindGroupLayoutDesc> sets;
    uint32_t push_constant_bytes = 0;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkCullModeFlags cull = VK_CULL_MODE_NONE;
    std::optional<DepthState> depth;
    BlendMode blend = BlendMode::Opaque;
    RenderPassDesc pass;
};

struct Pipeline {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayout> sets;
};

// One entry of a bind group.
struct BufferBinding {
    const Buffer* buffer = nullptr;
    VkDeviceSize offset = 0;
    VkDeviceSize size = VK_WHOLE_SIZE;
};
struct TextureBinding {
    const Image* image = nullptr;
};
struct SamplerBinding {
    VkSampler sampler = VK_NULL_HANDLE;
};
struct TextureSamplerBinding {
    const Image* image = nullptr;
    VkSampler sampler = VK_NULL_HANDLE;
};
// The colour attachment read by the pass it is drawn in (RenderPassDesc::color_input).
struct InputAttachmentBinding {
    const Image* image = nullptr;
};
struct BindGroupEntry {
    uint32_t binding = 0;
    std::variant<BufferBinding, TextureBinding, SamplerBinding, TextureSamplerBinding, InputAttachmentBinding> resource;
};

class BindGroup {
public:
    BindGroup() = default;
    ~BindGroup() { reset(); }
    BindGroup(BindGroup&& o) noexcept { *this = std::move(o); }
    BindGroup& operator=(BindGroup&& o) noexcept;
    void reset();
    VkDescriptorSet handle() const { return set_; }

private:
    friend class PipelineCache;
    Context* ctx_ = nullptr;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VkDescriptorSet set_ = VK_NULL_HANDLE;
};

// Between two draws that read the colour attachment, in a pass with color_input: makes the
// later draw see the earlier one's writes. Nothing to do with rasterization order.
void order_input_reads(const Context& ctx, VkCommandBuffer cmd);

class PipelineCache {
public:
    PipelineCache(Context& ctx, const ShaderLibrary& shaders);
    ~PipelineCache();
    PipelineCache(const PipelineCache&) = delete;
    PipelineCache& operator=(const PipelineCache&) = delete;

    kelva_base::Result<VkRenderPass> render_pass(const RenderPassDesc& desc);
    kelva_base::Result<VkDescriptorSetLayout> bind_group_layout(const BindGroupLayoutDesc& desc);
    kelva_base::Result<Pipeline> pipeline(const PipelineDesc& desc);
    kelva_base::Result<BindGroup> bind_group(const BindGroupLayoutDesc& layout, const std::vector<BindGroupEntry>& entries);

    size_t pipeline_count() const { return pipelines_.size(); }
    const ShaderLibrary& shaders() const { return shaders_; }

private:
    kelva_base::Result<VkShaderModule> module(const ShaderRef& ref, ShaderStage stage);

    Context& ctx_;
    const ShaderLibrary& shaders_;
    VkPipelineCache cache_ = VK_NULL_HANDLE;
    std::mutex mutex_;
    std::map<std::string, VkRenderPass> passes_;
    std::map<std::string, VkDescriptorSetLayout> layouts_;
    std::map<std::string, Pipeline> pipelines_;
    std::map<std::string, VkShaderModule> modules_;
    std::vector<VkPipelineLayout> pipeline_layouts_;
    std::vector<VkDescriptorPool> pools_;
};

}  // namespace kelva_engine::gpu
