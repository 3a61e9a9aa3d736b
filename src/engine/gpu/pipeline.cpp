#include "engine/gpu/pipeline.hpp"

#include "engine/gpu/context.hpp"

#include <fmt/core.h>
#include <fmt/format.h>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;

namespace {

std::string key_of(const RenderPassDesc& d) {
    std::string k;
    for (auto& c : d.colors)
        k += fmt::format("c{}:{}:{}:{};", int(c.format), int(c.clear), int(c.final_layout), int(c.load_layout));
    k += fmt::format("d{}i{}l{}s{}", int(d.depth), int(d.color_input), int(d.depth_load), int(d.depth_store));
    return k;
}

std::string key_of(const BindGroupLayoutDesc& d) {
    std::string k;
    for (auto& b : d.bindings) k += fmt::format("{}:{}:{};", b.binding, int(b.type), b.stages);
    return k;
}

std::string key_of(const ShaderRef& s) {
    std::string k = s.path + "[" + canonical_defines(s.defines) + "]";
    for (auto& [id, v] : s.constants) k += fmt::format("{}={};", id, v);
    return k;
}

std::string key_of(const PipelineDesc& d) {
    std::string k = "v" + key_of(d.vertex);
    if (d.fragment) k += "f" + key_of(*d.fragment);
    for (auto& b : d.buffers) {
        k += fmt::format("b{}:", b.stride);
        for (auto& a : b.attributes) k += fmt::format("{}/{}/{},", a.location, int(a.format), a.offset);
    }
    for (auto& s : d.sets) k += "s" + key_of(s);
    k += fmt::format("p{}t{}c{}", d.push_constant_bytes, int(d.topology), d.cull);
    if (d.depth) k += fmt::format("d{}{}", int(d.depth->write), int(d.depth->compare));
    k += fmt::format("x{}r{}", int(d.blend), key_of(d.pass));
    return k;
}

VkCompareOp to_vk(CompareOp op) { return VkCompareOp(int(op)); }

VkSubpassDependency input_self_dependency() {
    VkSubpassDependency d{};
    d.srcSubpass = 0;
    d.dstSubpass = 0;
    d.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    d.dstStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    d.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    d.dstAccessMask = VK_ACCESS_INPUT_ATTACHMENT_READ_BIT;
    d.dependencyFlags = VK_DEPENDENCY_BY_REGION_BIT;
    return d;
}

}  // namespace

void order_input_reads(const Context& ctx, VkCommandBuffer cmd) {
    if (ctx.rasterization_order()) return;
    VkSubpassDependency d = input_self_dependency();
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = d.srcAccessMask;
    barrier.dstAccessMask = d.dstAccessMask;
    vkCmdPipelineBarrier(cmd, d.srcStageMask, d.dstStageMask, d.dependencyFlags, 1, &barrier, 0, nullptr, 0, nullptr);
}

PipelineCache::PipelineCache(Context& ctx, const ShaderLibrary& shaders) : ctx_(ctx), shaders_(shaders) {
    VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    vkCreatePipelineCache(ctx_.device(), &info, nullptr, &cache_);
}

PipelineCache::~PipelineCache() {
    VkDevice dev = ctx_.device();
    ctx_.wait_idle();
    for (auto& [k, p] : pipelines_) vkDestroyPipeline(dev, p.pipeline, nullptr);
    for (auto l : pipeline_layouts_) vkDestroyPipelineLayout(dev, l, nullptr);
    for (auto& [k, m] : modules_) vkDestroyShaderModule(dev, m, nullptr);
    for (auto& [k, l] : layouts_) vkDestroyDescriptorSetLayout(dev, l, nullptr);
    for (auto& [k, p] : passes_) vkDestroyRenderPass(dev, p, nullptr);
    for (auto p : pools_) vkDestroyDescriptorPool(dev, p, nullptr);
    if (cache_) vkDestroyPipelineCache(dev, cache_, nullptr);
}

Result<VkRenderPass> PipelineCache::render_pass(const RenderPassDesc& d) {
    std::string key = key_of(d);
    if (auto it = passes_.find(key); it != passes_.end()) return it->second;
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> color_refs;
    for (auto& c : d.colors) {
        VkAttachmentDescription a{};
        a.format = c.format;
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = c.clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = c.clear ? VK_IMAGE_LAYOUT_UNDEFINED : c.load_layout;
        a.finalLayout = c.final_layout;
        // Written and read in one subpass: the general layout.
        color_refs.push_back({uint32_t(attachments.size()),
                              d.color_input ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        attachments.push_back(a);
    }
    VkAttachmentReference depth_ref{};
    if (d.depth != VK_FORMAT_UNDEFINED) {
        VkAttachmentDescription a{};
        a.format = d.depth;
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = d.depth_load ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
        a.storeOp = d.depth_store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = d.depth_load ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_UNDEFINED;
        a.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth_ref = {uint32_t(attachments.size()), VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        attachments.push_back(a);
    }
    VkSubpassDescription sub{};
    sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    sub.colorAttachmentCount = uint32_t(color_refs.size());
    sub.pColorAttachments = color_refs.data();
    if (d.depth != VK_FORMAT_UNDEFINED) sub.pDepthStencilAttachment = &depth_ref;
    VkAttachmentReference input_ref{0, VK_IMAGE_LAYOUT_GENERAL};
    if (d.color_input) {
        if (d.colors.empty()) return Error("a render pass that reads its colour attachment needs one");
        sub.inputAttachmentCount = 1;
        sub.pInputAttachments = &input_ref;
        if (ctx_.rasterization_order()) sub.flags |= VK_SUBPASS_DESCRIPTION_RASTERIZATION_ORDER_ATTACHMENT_COLOR_ACCESS_BIT_EXT;
    }
    // Earlier work on the attachments (and readers of them afterwards) are ordered explicitly;
    // without rasterization order, a self-dependency lets draws wait for earlier ones' writes.
    VkSubpassDependency deps[3]{};
    deps[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    deps[0].dstSubpass = 0;
    deps[0].srcStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    deps[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                           VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    deps[0].srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    deps[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT |
                            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
    deps[1].srcSubpass = 0;
    deps[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    deps[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    deps[1].dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    deps[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    deps[1].dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    uint32_t dependency_count = 2;
    if (d.color_input) {
        deps[0].dstStageMask |= VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
        deps[0].dstAccessMask |= VK_ACCESS_INPUT_ATTACHMENT_READ_BIT;
        if (!ctx_.rasterization_order()) deps[dependency_count++] = input_self_dependency();
    }
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = uint32_t(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &sub;
    info.dependencyCount = dependency_count;
    info.pDependencies = deps;
    VkRenderPass pass;
    KELVA_TRY(check(vkCreateRenderPass(ctx_.device(), &info, nullptr, &pass), "vkCreateRenderPass"));
    passes_.emplace(key, pass);
    return pass;
}

Result<VkDescriptorSetLayout> PipelineCache::bind_group_layout(const BindGroupLayoutDesc& d) {
    std::string key = key_of(d);
    if (auto it = layouts_.find(key); it != layouts_.end()) return it->second;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (auto& b : d.bindings) bindings.push_back({b.binding, b.type, 1, b.stages, nullptr});
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = uint32_t(bindings.size());
    info.pBindings = bindings.data();
    VkDescriptorSetLayout layout;
    KELVA_TRY(check(vkCreateDescriptorSetLayout(ctx_.device(), &info, nullptr, &layout),
                    fmt::format("bind group layout {}", d.label)));
    layouts_.emplace(key, layout);
    return layout;
}

Result<VkShaderModule> PipelineCache::module(const ShaderRef& ref, ShaderStage stage) {
    std::string key = fmt::format("{}#{}#{}", ref.path, int(stage), canonical_defines(ref.defines));
    if (auto it = modules_.find(key); it != modules_.end()) return it->second;
    KELVA_TRY_ASSIGN(auto words, shaders_.find(ref.path, stage, ref.defines));
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    VkShaderModule m;
    KELVA_TRY(check(vkCreateShaderModule(ctx_.device(), &info, nullptr, &m), "vkCreateShaderModule"));
    modules_.emplace(key, m);
    return m;
}

Result<Pipeline> PipelineCache::pipeline(const PipelineDesc& d) {
    std::lock_guard lock(mutex_);
    std::string key = key_of(d);
    if (auto it = pipelines_.find(key); it != pipelines_.end()) return it->second;

    Pipeline out;
    for (auto& s : d.sets) {
        KELVA_TRY_ASSIGN(VkDescriptorSetLayout l, bind_group_layout(s));
        out.sets.push_back(l);
    }
    VkPipelineLayoutCreateInfo linfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    linfo.setLayoutCount = uint32_t(out.sets.size());
    linfo.pSetLayouts = out.sets.data();
    VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, d.push_constant_bytes};
    if (d.push_constant_bytes) {
        linfo.pushConstantRangeCount = 1;
        linfo.pPushConstantRanges = &push;
    }
    KELVA_TRY(check(vkCreatePipelineLayout(ctx_.device(), &linfo, nullptr, &out.layout), "vkCreatePipelineLayout"));
    pipeline_layouts_.push_back(out.layout);
    KELVA_TRY_ASSIGN(VkRenderPass pass, render_pass(d.pass));

    // Stages with their specialisation constants (all 32-bit).
    struct Constants {
        std::vector<VkSpecializationMapEntry> entries;
        std::vector<uint32_t> data;
        VkSpecializationInfo info{};
    };
    Constants constants[2];
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    auto add_stage = [&](const ShaderRef& ref, ShaderStage stage, VkShaderStageFlagBits bit, Constants& c) -> kelva_base::Status {
        KELVA_TRY_ASSIGN(VkShaderModule m, module(ref, stage));
        for (auto& [id, value] : ref.constants) {
            c.entries.push_back({id, uint32_t(c.data.size() * 4), 4});
            c.data.push_back(value);
        }
        c.info = {uint32_t(c.entries.size()), c.entries.data(), c.data.size() * 4, c.data.data()};
        VkPipelineShaderStageCreateInfo s{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        s.stage = bit;
        s.module = m;
        s.pName = "main";
        s.pSpecializationInfo = c.entries.empty() ? nullptr : &c.info;
        stages.push_back(s);
        return {};
    };
    KELVA_TRY(add_stage(d.vertex, ShaderStage::Vertex, VK_SHADER_STAGE_VERTEX_BIT, constants[0]));
    if (d.fragment) KELVA_TRY(add_stage(*d.fragment, ShaderStage::Fragment, VK_SHADER_STAGE_FRAGMENT_BIT, constants[1]));

    std::vector<VkVertexInputBindingDescription> vbindings;
    std::vector<VkVertexInputAttributeDescription> vattrs;
    for (uint32_t i = 0; i < d.buffers.size(); ++i) {
        vbindings.push_back({i, d.buffers[i].stride, VK_VERTEX_INPUT_RATE_VERTEX});
        for (auto& a : d.buffers[i].attributes) vattrs.push_back({a.location, i, a.format, a.offset});
    }
    VkPipelineVertexInputStateCreateInfo vin{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vin.vertexBindingDescriptionCount = uint32_t(vbindings.size());
    vin.pVertexBindingDescriptions = vbindings.data();
    vin.vertexAttributeDescriptionCount = uint32_t(vattrs.size());
    vin.pVertexAttributeDescriptions = vattrs.data();
    VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    ia.topology = d.topology;
    VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vp.viewportCount = 1;
    vp.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rs.polygonMode = VK_POLYGON_MODE_FILL;
    rs.cullMode = d.cull;
    rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    rs.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    if (d.depth) {
        ds.depthTestEnable = VK_TRUE;
        ds.depthWriteEnable = d.depth->write;
        ds.depthCompareOp = to_vk(d.depth->compare);
    }
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    for (size_t i = 0; i < d.pass.colors.size(); ++i) {
        VkPipelineColorBlendAttachmentState b{};
        b.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                           VK_COLOR_COMPONENT_A_BIT;
        if (d.blend != BlendMode::Opaque) {
            b.blendEnable = VK_TRUE;
            b.srcColorBlendFactor =
                d.blend == BlendMode::Alpha ? VK_BLEND_FACTOR_SRC_ALPHA : VK_BLEND_FACTOR_ONE;
            b.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            b.colorBlendOp = VK_BLEND_OP_ADD;
            b.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            b.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            b.alphaBlendOp = VK_BLEND_OP_ADD;
        }
        blends.push_back(b);
    }
    VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    if (d.pass.color_input && ctx_.rasterization_order())
        cb.flags = VK_PIPELINE_COLOR_BLEND_STATE_CREATE_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_BIT_EXT;
    cb.attachmentCount = uint32_t(blends.size());
    cb.pAttachments = blends.data();
    VkDynamicState dyn_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dyn.dynamicStateCount = 2;
    dyn.pDynamicStates = dyn_states;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = uint32_t(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vin;
    info.pInputAssemblyState = &ia;
    info.pViewportState = &vp;
    info.pRasterizationState = &rs;
    info.pMultisampleState = &ms;
    info.pDepthStencilState = d.pass.depth != VK_FORMAT_UNDEFINED ? &ds : nullptr;
    info.pColorBlendState = &cb;
    info.pDynamicState = &dyn;
    info.layout = out.layout;
    info.renderPass = pass;
    info.subpass = 0;
    KELVA_TRY(check(vkCreateGraphicsPipelines(ctx_.device(), cache_, 1, &info, nullptr, &out.pipeline),
                    fmt::format("pipeline {}", d.label)));
    pipelines_.emplace(key, out);
    return out;
}

BindGroup& BindGroup::operator=(BindGroup&& o) noexcept {
    if (this == &o) return *this;
    reset();
    ctx_ = o.ctx_;
    pool_ = std::exchange(o.pool_, VK_NULL_HANDLE);
    set_ = std::exchange(o.set_, VK_NULL_HANDLE);
    return *this;
}

void BindGroup::reset() {
    if (!set_) return;
    Context* ctx = ctx_;
    VkDescriptorPool pool = pool_;
    VkDescriptorSet set = std::exchange(set_, VK_NULL_HANDLE);
    ctx->defer([ctx, pool, set] { vkFreeDescriptorSets(ctx->device(), pool, 1, &set); });
}

Result<BindGroup> PipelineCache::bind_group(const BindGroupLayoutDesc& layout_desc,
                                            const std::vector<BindGroupEntry>& entries) {
    std::lock_guard lock(mutex_);
    KELVA_TRY_ASSIGN(VkDescriptorSetLayout layout, bind_group_layout(layout_desc));
    BindGroup group;
    group.ctx_ = &ctx_;
    auto try_pool = [&](VkDescriptorPool pool) {
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = pool;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        if (vkAllocateDescriptorSets(ctx_.device(), &info, &group.set_) != VK_SUCCESS) return false;
        group.pool_ = pool;
        return true;
    };
    bool done = !pools_.empty() && try_pool(pools_.back());
    if (!done) {
        VkDescriptorPoolSize sizes[] = {
            {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 256},         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 256},
            {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 256},          {VK_DESCRIPTOR_TYPE_SAMPLER, 256},
            {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 256}, {VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT, 64},
        };
        VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        info.maxSets = 256;
        info.poolSizeCount = uint32_t(std::size(sizes));
        info.pPoolSizes = sizes;
        VkDescriptorPool pool;
        KELVA_TRY(check(vkCreateDescriptorPool(ctx_.device(), &info, nullptr, &pool), "vkCreateDescriptorPool"));
        pools_.push_back(pool);
        if (!try_pool(pool)) return Error(fmt::format("bind group {} could not be allocated", layout_desc.label));
    }

    std::vector<VkDescriptorBufferInfo> buffers;
    std::vector<VkDescriptorImageInfo> images;
    buffers.reserve(entries.size());
    images.reserve(entries.size());
    std::vector<VkWriteDescriptorSet> writes;
    for (auto& e : entries) {
        const BindingDesc* b = nullptr;
        for (auto& d : layout_desc.bindings)
            if (d.binding == e.binding) b = &d;
        if (!b) return Error(fmt::format("bind group {} has no binding {}", layout_desc.label, e.binding));
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = group.set_;
        w.dstBinding = e.binding;
        w.descriptorCount = 1;
        w.descriptorType = b->type;
        if (auto* buf = std::get_if<BufferBinding>(&e.resource)) {
            buffers.push_back({buf->buffer->handle(), buf->offset, buf->size});
            w.pBufferInfo = &buffers.back();
        } else if (auto* tex = std::get_if<TextureBinding>(&e.resource)) {
            images.push_back({VK_NULL_HANDLE, tex->image->view(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
            w.pImageInfo = &images.back();
        } else if (auto* s = std::get_if<SamplerBinding>(&e.resource)) {
            images.push_back({s->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
            w.pImageInfo = &images.back();
        } else if (auto* in = std::get_if<InputAttachmentBinding>(&e.resource)) {
            images.push_back({VK_NULL_HANDLE, in->image->view(), VK_IMAGE_LAYOUT_GENERAL});
            w.pImageInfo = &images.back();
        } else if (auto* ts = std::get_if<TextureSamplerBinding>(&e.resource)) {
            images.push_back({ts->sampler, ts->image->view(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
            w.pImageInfo = &images.back();
        }
        writes.push_back(w);
    }
    vkUpdateDescriptorSets(ctx_.device(), uint32_t(writes.size()), writes.data(), 0, nullptr);
    return group;
}

}  // namespace kelva_engine::gpu
