// labels: render gpu
// Images reach the GPU with the sampler their descriptor names; the anisotropic switch shows
// in what a draw reads back.
#include "engine/gpu/gpu_fixture.hpp"
#include "engine/gpu/target.hpp"
#include "render/anisotropic.hpp"
#include "engine/gpu/gpu_images.hpp"

#include <gtest/gtest.h>

std::span<const kelva_engine::gpu::EmbeddedShader> image_test_shaders();

namespace {

using namespace kelva_engine::gpu;
using namespace kelva_engine::assets;
using kelva_game::fidelity::Mode;

class GpuImagesTest : public kelva_test::PipelineTest<image_test_shaders> {
protected:
    void TearDown() override {
        gpu_images.reset();
        PipelineTest::TearDown();
    }
    // Draws the image over a 4x1 target with texture coordinates (x + 0.5) / 4 and reads it back.
    std::vector<int> draw(const kelva_engine::gpu::GpuImage& image) {
        auto target = ImageTarget::create(*ctx, *cache, 4, 1, VK_FORMAT_R8G8B8A8_UNORM, false);
        EXPECT_TRUE(target.ok());
        BindGroupLayoutDesc layout{"textured", {{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT}}};
        PipelineDesc desc;
        desc.vertex = {"embedded://kelva_test/textured.glsl"};
        desc.fragment = ShaderRef{"embedded://kelva_test/textured.glsl"};
        desc.buffers = {{16, {{0, VK_FORMAT_R32G32_SFLOAT, 0}, {1, VK_FORMAT_R32G32_SFLOAT, 8}}}};
        desc.sets = {layout};
        desc.pass = target->pass();
        auto pipeline = cache->pipeline(desc);
        EXPECT_TRUE(pipeline.ok());
        auto group = cache->bind_group(layout, {{0, TextureSamplerBinding{&image.image, image.sampler}}});
        EXPECT_TRUE(group.ok());
        // A triangle covering the target; uv follows clip x from 0 at -1 to 1 at +1.
        std::vector<float> v = {-1, -1, 0, 0, 3, -1, 2, 0, -1, 3, 0, 2};
        auto vb = Buffer::create(*ctx, v.size() * 4, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, MemoryUse::Upload);
        vb->write(std::as_bytes(std::span(v)));
        VkCommandBuffer cmd = ctx->begin_frame();
        target->begin(cmd, {0, 0, 0, 0});
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
        VkDescriptorSet set = group->handle();
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->layout, 0, 1, &set, 0, nullptr);
        VkDeviceSize offset = 0;
        VkBuffer h = vb->handle();
        vkCmdBindVertexBuffers(cmd, 0, 1, &h, &offset);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        target->end(cmd);
        EXPECT_TRUE(ctx->end_frame().ok());
        auto pixels = read_image_now(*ctx, target->color());
        std::vector<int> red;
        for (uint32_t x = 0; x < 4; ++x) red.push_back(pixels->at(x, 0)[0]);
        return red;
    }
    std::unique_ptr<kelva_engine::gpu::GpuImages> gpu_images = std::make_unique<kelva_engine::gpu::GpuImages>();
};

TEST_F(GpuImagesTest, FilterChangeShowsInTheReadback) {
    Assets<kelva_engine::assets::Image> images;
    // Black then white; sRGB 0 and 255 decode to exactly 0 and 1.
    auto handle = images.add({2, 1, TextureFormat::Rgba8UnormSrgb, {0, 0, 0, 255, 255, 255, 255, 255}, DefaultSampler{}});
    kelva_render::RememberedSamplers remembered;
    auto frame = [&] {
        auto events = images.take_events();
        auto applied = gpu_images->apply(*ctx, images, events);
        EXPECT_TRUE(applied.ok()) << applied.error().message();
        return draw(*gpu_images->get(handle.id()));
    };
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 255, 255})) << "the default sampler is nearest";

    kelva_render::switch_anisotropic_samplers(Mode::Modern, images, remembered);
    std::vector<int> linear = frame();
    EXPECT_EQ(linear[0], 0);
    EXPECT_EQ(linear[3], 255);
    // u = 0.375 lies a quarter of a texel past the first texel's centre.
    EXPECT_GT(linear[1], 0);
    EXPECT_LT(linear[1], 128);
    EXPECT_GT(linear[2], 128);
    EXPECT_LT(linear[2], 255);

    kelva_render::switch_anisotropic_samplers(Mode::Faithful, images, remembered);
    EXPECT_EQ(frame(), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(GpuImagesTest, DroppedImagesLeaveTheGpu) {
    Assets<kelva_engine::assets::Image> images;
    auto handle = images.add({1, 1, TextureFormat::Rgba8Unorm, {1, 2, 3, 4}, DefaultSampler{}});
    ASSERT_TRUE(gpu_images->apply(*ctx, images, images.take_events()).ok());
    AssetId id = handle.id();
    EXPECT_TRUE(gpu_images->contains(id));
    handle = {};
    images.track_drops();
    ASSERT_TRUE(gpu_images->apply(*ctx, images, images.take_events()).ok());
    EXPECT_FALSE(gpu_images->contains(id));
}

}  // namespace
