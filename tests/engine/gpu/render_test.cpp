// labels: render gpu
#include "engine/gpu/context.hpp"
#include "engine/gpu/pipeline.hpp"
#include "engine/gpu/resources.hpp"
#include "engine/gpu/target.hpp"
#include "gpu_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

std::span<const kelva_engine::gpu::EmbeddedShader> gpu_test_shaders();

namespace {

using namespace kelva_engine::gpu;

template <class T>
std::span<const std::byte> bytes_of(const std::vector<T>& v) {
    return std::as_bytes(std::span(v));
}

class RenderTest : public kelva_test::PipelineTest<gpu_test_shaders> {
protected:
    Buffer vertex_buffer(std::span<const std::byte> data) {
        auto b = Buffer::create(*ctx, data.size(), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, MemoryUse::Upload);
        EXPECT_TRUE(b.ok());
        b->write(data);
        return std::move(b).value();
    }
};

TEST_F(RenderTest, ClearReadsBackInRgbaOrderWhateverTheFormatAndPitch) {
    // 37 texels of 4 bytes make rows of 148 bytes: the readback rows are padded to 256.
    for (VkFormat format : {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM}) {
        auto target = ImageTarget::create(*ctx, *cache, 37, 5, format, true);
        ASSERT_TRUE(target.ok()) << target.error().message();
        VkCommandBuffer cmd = ctx->begin_frame();
        target->begin(cmd, {1.0f, 0.0f, 51.0f / 255.0f, 1.0f});
        target->end(cmd);
        auto readback = read_image(*ctx, target->color(), cmd);
        ASSERT_TRUE(readback.ok()) << readback.error().message();
        EXPECT_FALSE(readback->ready());
        ASSERT_TRUE(ctx->end_frame().ok());
        ctx->wait_idle();
        ASSERT_TRUE(readback->ready());
        auto pixels = readback->take();
        ASSERT_TRUE(pixels.ok());
        ASSERT_EQ(pixels->bytes.size(), 37u * 5 * 4);
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < 37; ++x) {
                const uint8_t* p = pixels->at(x, y);
                ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{255, 0, 51, 255}))
                    << "format " << format << " at " << x << "," << y;
            }
    }
}

TEST_F(RenderTest, UnpackRowsDropsPaddingAndSwapsBgra) {
    std::vector<uint8_t> rows = {1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8, 9, 9, 9, 9};
    Pixels p = unpack_rows(rows.data(), 1, 2, 8, VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(p.bytes, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    Pixels q = unpack_rows(rows.data(), 1, 2, 8, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(q.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A 4x4 nearest texture on a triangle whose texture coordinates are its pixel position / 32:
// texel boundaries fall on multiples of 8 pixels, never on a pixel centre, and no pixel centre
// lies on an edge, so the expected image follows from the CPU exactly.
TEST_F(RenderTest, TexturedTriangleMatchesTheCpuImage) {
    constexpr uint32_t size = 32;
    const float corners[3][2] = {{2.25f, 3.125f}, {29.75f, 6.375f}, {12.375f, 28.875f}};
    std::vector<float> vertices;
    for (auto& c : corners) {
        vertices.insert(vertices.end(), {c[0] / 16.0f - 1.0f, c[1] / 16.0f - 1.0f, c[0] / size, c[1] / size});
    }
    std::vector<uint8_t> texels(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) {
        texels[i * 4 + 0] = uint8_t(i * 16);
        texels[i * 4 + 1] = uint8_t(255 - i * 13);
        texels[i * 4 + 2] = uint8_t((i * 37) & 255);
        texels[i * 4 + 3] = 255;
    }
    auto texture = Image::create(*ctx, {4, 4, VK_FORMAT_R8G8B8A8_UNORM,
                                        VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT});
    ASSERT_TRUE(texture.ok());
    ASSERT_TRUE(texture->upload(std::as_bytes(std::span(texels))).ok());
    auto sampler = ctx->samplers().get(SamplerDesc{});
    ASSERT_TRUE(sampler.ok());

    auto target = ImageTarget::create(*ctx, *cache, size, size, VK_FORMAT_R8G8B8A8_UNORM, false);
    ASSERT_TRUE(target.ok());
    BindGroupLayoutDesc material{"textured", {{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT}}};
    PipelineDesc desc;
    desc.label = "textured";
    desc.vertex = {"embedded://kelva_test/textured.glsl"};
    desc.fragment = ShaderRef{"embedded://kelva_test/textured.glsl"};
    desc.buffers = {{16, {{0, VK_FORMAT_R32G32_SFLOAT, 0}, {1, VK_FORMAT_R32G32_SFLOAT, 8}}}};
    desc.sets = {material};
    desc.pass = target->pass();
    auto pipeline = cache->pipeline(desc);
    ASSERT_TRUE(pipeline.ok()) << pipeline.error().message();
    auto group = cache->bind_group(material, {{0, TextureSamplerBinding{&*texture, *sampler}}});
    ASSERT_TRUE(group.ok()) << group.error().message();
    Buffer vb = vertex_buffer(bytes_of(vertices));

    VkCommandBuffer cmd = ctx->begin_frame();
    target->begin(cmd, {0, 0, 0, 0});
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
    VkDescriptorSet set = group->handle();
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->layout, 0, 1, &set, 0, nullptr);
    VkDeviceSize offset = 0;
    VkBuffer vbh = vb.handle();
    vkCmdBindVertexBuffers(cmd, 0, 1, &vbh, &offset);
    vkCmdDraw(cmd, 3, 1, 0, 0);
    target->end(cmd);
    ASSERT_TRUE(ctx->end_frame().ok());
    auto pixels = read_image_now(*ctx, target->color());
    ASSERT_TRUE(pixels.ok()) << pixels.error().message();

    auto edge = [](const float* a, const float* b, double x, double y) {
        return (double(b[0]) - a[0]) * (y - a[1]) - (double(b[1]) - a[1]) * (x - a[0]);
    };
    int covered = 0;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            double cx = x + 0.5, cy = y + 0.5;
            double e[3] = {edge(corners[0], corners[1], cx, cy), edge(corners[1], corners[2], cx, cy),
                           edge(corners[2], corners[0], cx, cy)};
            for (double v : e) ASSERT_GT(std::fabs(v), 0.01) << "fixture: pixel centre on an edge";
            bool inside = (e[0] > 0 && e[1] > 0 && e[2] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0);
            std::array<int, 4> want{0, 0, 0, 0};
            if (inside) {
                ++covered;
                int tx = int(std::floor(cx / size * 4)), ty = int(std::floor(cy / size * 4));
                const uint8_t* t = &texels[(ty * 4 + tx) * 4];
                want = {t[0], t[1], t[2], t[3]};
            }
            const uint8_t* p = pixels->at(x, y);
            ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), want) << "pixel " << x << "," << y;
        }
    EXPECT_GT(covered, 200);
}

TEST_F(RenderTest, OneVariantTwoImagesFromASpecialisationConstant) {
    auto draw = [&](uint32_t level) -> std::array<int, 4> {
        auto target = ImageTarget::create(*ctx, *cache, 8, 8, VK_FORMAT_R8G8B8A8_UNORM, false);
        EXPECT_TRUE(target.ok());
        PipelineDesc desc;
        desc.vertex = {"embedded://kelva_test/constant_color.glsl"};
        desc.fragment = ShaderRef{"embedded://kelva_test/constant_color.glsl", {}, {{0, level}}};
        desc.pass = target->pass();
        auto pipeline = cache->pipeline(desc);
        EXPECT_TRUE(pipeline.ok());
        VkCommandBuffer cmd = ctx->begin_frame();
        target->begin(cmd, {0, 0, 0, 0});
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        target->end(cmd);
        EXPECT_TRUE(ctx->end_frame().ok());
        auto pixels = read_image_now(*ctx, target->color());
        const uint8_t* p = pixels->at(3, 5);
        return {p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(draw(40), (std::array<int, 4>{40, 215, 128, 255}));
    EXPECT_EQ(draw(200), (std::array<int, 4>{200, 55, 128, 255}));
    EXPECT_EQ(cache->pipeline_count(), 2u);
    draw(40);
    EXPECT_EQ(cache->pipeline_count(), 2u) << "an equal description reuses its pipeline";
    int variants = 0;
    for (auto& s : library.all()) variants += s.path == "embedded://kelva_test/constant_color.glsl";
    EXPECT_EQ(variants, 2) << "one vertex and one fragment stage, whatever the constant";
}

// Flats blended in the shader from the frame they are drawn onto: three overlapping draws in one
// pass give exactly the CPU's integer blend of each over the last, with rasterization order
// where the device has it and with barriers between the draws where it is not used.
TEST_F(RenderTest, FlatsBlendedFromTheFrameInDrawOrder) {
    const std::array<std::array<uint32_t, 4>, 3> flats{{{250, 10, 128, 200}, {3, 240, 77, 96}, {129, 64, 255, 256}}};
    const std::array<float, 4> clear{20.0f / 255, 40.0f / 255, 60.0f / 255, 1};
    std::array<uint32_t, 3> want{20, 40, 60};
    std::vector<std::array<uint32_t, 3>> steps;
    for (auto& f : flats) {
        for (int c = 0; c < 3; ++c) want[c] = (f[c] * f[3] + want[c] * (256 - f[3])) >> 8;
        steps.push_back(want);
    }
    auto draw = [&](Context& context, PipelineCache& pipelines, size_t count) -> std::array<int, 4> {
        auto target = ImageTarget::create(context, pipelines, 4, 4, VK_FORMAT_R8G8B8A8_UNORM, false, true);
        EXPECT_TRUE(target.ok()) << target.error().chained();
        BindGroupLayoutDesc layout{"frame", {{0, VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT, VK_SHADER_STAGE_FRAGMENT_BIT}}};
        PipelineDesc desc;
        desc.vertex = {"embedded://kelva_test/flat_blend.glsl"};
        desc.fragment = ShaderRef{"embedded://kelva_test/flat_blend.glsl"};
        desc.sets = {layout};
        desc.push_constant_bytes = 16;
        desc.pass = target->pass();
        auto pipeline = pipelines.pipeline(desc);
        EXPECT_TRUE(pipeline.ok()) << pipeline.error().chained();
        auto group = pipelines.bind_group(layout, {{0, InputAttachmentBinding{&target->color()}}});
        EXPECT_TRUE(group.ok()) << group.error().chained();
        VkCommandBuffer cmd = context.begin_frame();
        target->begin(cmd, clear);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
        VkDescriptorSet set = group->handle();
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->layout, 0, 1, &set, 0, nullptr);
        for (size_t i = 0; i < count; ++i) {
            if (i) order_input_reads(context, cmd);
            vkCmdPushConstants(cmd, pipeline->layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16,
                               flats[i].data());
            vkCmdDraw(cmd, 3, 1, 0, 0);
        }
        target->end(cmd);
        EXPECT_TRUE(context.end_frame().ok());
        auto pixels = read_image_now(context, target->color());
        const uint8_t* p = pixels->at(2, 1);
        return {p[0], p[1], p[2], p[3]};
    };
    auto expect_steps = [&](Context& context, PipelineCache& pipelines) {
        for (size_t n = 1; n <= flats.size(); ++n)
            EXPECT_EQ(draw(context, pipelines, n),
                      (std::array<int, 4>{int(steps[n - 1][0]), int(steps[n - 1][1]), int(steps[n - 1][2]), 255}))
                << n << " flats";
    };
    {
        SCOPED_TRACE(ctx->rasterization_order() ? "rasterization order" : "barriers (the device lacks rasterization order)");
        expect_steps(*ctx, *cache);
    }
    auto plain = Context::create({.validation = true, .rasterization_order = false});
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE((*plain)->rasterization_order());
    {
        SCOPED_TRACE("barriers");
        PipelineCache plain_cache(**plain, library);
        expect_steps(**plain, plain_cache);
    }
    (*plain)->wait_idle();
    for (auto& m : (*plain)->take_validation_messages()) ADD_FAILURE() << "validation: " << m;
}

// Signed integer attributes (and a define-selected variant) reach an integer target bit for bit.
TEST_F(RenderTest, SignedIntegerAttributeReachesTheTargetExactly) {
    const std::array<int32_t, 4> value{-7, 2147483647, int32_t(0x80000000u), 65536};
    struct Vertex {
        float x, y;
        int32_t v[4];
    };
    std::vector<Vertex> vertices;
    for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}})
        vertices.push_back({x, y, {value[0], value[1], value[2], value[3]}});
    Buffer vb = vertex_buffer(bytes_of(vertices));
    for (bool negate : {false, true}) {
        auto target = ImageTarget::create(*ctx, *cache, 4, 4, VK_FORMAT_R32G32B32A32_UINT, false);
        ASSERT_TRUE(target.ok());
        PipelineDesc desc;
        std::vector<std::string> defines;
        if (negate) defines.push_back("NEGATE");
        desc.vertex = {"embedded://kelva_test/int_attribute.glsl", defines};
        desc.fragment = ShaderRef{"embedded://kelva_test/int_attribute.glsl", defines};
        desc.buffers = {{sizeof(Vertex), {{0, VK_FORMAT_R32G32_SFLOAT, 0}, {1, VK_FORMAT_R32G32B32A32_SINT, 8}}}};
        desc.pass = target->pass();
        auto pipeline = cache->pipeline(desc);
        ASSERT_TRUE(pipeline.ok()) << pipeline.error().message();
        VkCommandBuffer cmd = ctx->begin_frame();
        target->begin(cmd, {0, 0, 0, 0});
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
        VkDeviceSize offset = 0;
        VkBuffer vbh = vb.handle();
        vkCmdBindVertexBuffers(cmd, 0, 1, &vbh, &offset);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        target->end(cmd);
        ASSERT_TRUE(ctx->end_frame().ok());
        auto pixels = read_image_now(*ctx, target->color());
        ASSERT_TRUE(pixels.ok());
        uint32_t got[4];
        std::memcpy(got, pixels->at(2, 1), 16);
        for (int k = 0; k < 4; ++k) {
            uint32_t want = negate ? 0u - uint32_t(value[k]) : uint32_t(value[k]);
            EXPECT_EQ(got[k], want) << "component " << k << (negate ? " negated" : "");
        }
    }
}

// A vertex buffer dropped right after the frame that draws with it was submitted lives until
// that frame is done: validation sees no use of a destroyed buffer, and the memory comes back.
TEST_F(RenderTest, BufferDroppedInFlightOutlivesItsFrame) {
    auto target = ImageTarget::create(*ctx, *cache, 16, 16, VK_FORMAT_R32G32B32A32_UINT, false);
    ASSERT_TRUE(target.ok());
    PipelineDesc desc;
    desc.vertex = {"embedded://kelva_test/int_attribute.glsl"};
    desc.fragment = ShaderRef{"embedded://kelva_test/int_attribute.glsl"};
    desc.buffers = {{24, {{0, VK_FORMAT_R32G32_SFLOAT, 0}, {1, VK_FORMAT_R32G32B32A32_SINT, 8}}}};
    desc.pass = target->pass();
    auto pipeline = cache->pipeline(desc);
    ASSERT_TRUE(pipeline.ok()) << pipeline.error().message();
    size_t blocks_before = ctx->allocator().block_count();
    for (int32_t frame = 0; frame < 4; ++frame) {
        std::vector<std::byte> vertices(3 * 24);
        float corners[] = {-1, -1, 3, -1, -1, 3};
        int32_t value[4] = {frame, frame + 1, frame + 2, frame + 3};
        for (int i = 0; i < 3; ++i) {
            std::memcpy(&vertices[i * 24], &corners[i * 2], 8);
            std::memcpy(&vertices[i * 24 + 8], value, 16);
        }
        // A large buffer gets a block of its own, so its release shows in the block count.
        auto vb = Buffer::create(*ctx, Allocator::block_size, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, MemoryUse::Upload);
        ASSERT_TRUE(vb.ok());
        vb->write(vertices);
        VkCommandBuffer cmd = ctx->begin_frame();
        target->begin(cmd, {0, 0, 0, 0});
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
        VkDeviceSize offset = 0;
        VkBuffer h = vb->handle();
        vkCmdBindVertexBuffers(cmd, 0, 1, &h, &offset);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        target->end(cmd);
        ASSERT_TRUE(ctx->end_frame().ok());
        vb->reset();  // dropped while the frame may still be running
        EXPECT_GE(ctx->allocator().block_count(), blocks_before + 1) << "freed before its frame finished";
    }
    ctx->wait_idle();
    EXPECT_EQ(ctx->allocator().block_count(), blocks_before);
    auto pixels = read_image_now(*ctx, target->color());
    ASSERT_TRUE(pixels.ok());
    uint32_t got[4];
    std::memcpy(got, pixels->at(8, 8), 16);
    EXPECT_EQ(got[0], 3u) << "the last frame's buffer was drawn";
}

TEST_F(RenderTest, MissingModulesAndVariantsAreNamed) {
    auto missing = library.find("embedded://kelva_render/scene_fog.glsl", ShaderStage::Vertex, {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "embedded shader module not found: embedded://kelva_render/scene_fog.glsl");
    auto variant = library.find("embedded://kelva_test/int_attribute.glsl", ShaderStage::Fragment,
                                {"PREPARED_MODEL", "MODERN_LIGHTING"});
    ASSERT_FALSE(variant.ok());
    EXPECT_NE(variant.error().message().find("MODERN_LIGHTING,PREPARED_MODEL"), std::string::npos)
        << variant.error().message();
    EXPECT_NE(variant.error().message().find("int_attribute.glsl"), std::string::npos);
    // Define order does not matter.
    EXPECT_TRUE(library.find("embedded://kelva_test/int_attribute.glsl", ShaderStage::Vertex, {"NEGATE", "NEGATE"}).ok());
}

TEST_F(RenderTest, SamplersAreSharedByDescriptor) {
    SamplerDesc a;
    SamplerDesc b;
    b.mag_filter = Filter::Linear;
    auto sa = ctx->samplers().get(a);
    auto sa2 = ctx->samplers().get(a);
    auto sb = ctx->samplers().get(b);
    ASSERT_TRUE(sa.ok() && sa2.ok() && sb.ok());
    EXPECT_EQ(*sa, *sa2);
    EXPECT_NE(*sa, *sb);
    EXPECT_EQ(ctx->samplers().size(), 2u);
}

TEST_F(RenderTest, AdapterIsPublished) {
    EXPECT_FALSE(ctx->adapter().name.empty());
    EXPECT_GE(ctx->adapter().api_version, uint32_t(VK_API_VERSION_1_3));
}

}  // namespace
