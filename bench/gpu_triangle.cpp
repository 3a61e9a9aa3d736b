// Frames per second of one textured triangle at 1280x720, offscreen, on whatever Vulkan device
// is chosen (Mesa's software driver when VK_ICD_FILENAMES names it). The baseline is a frame
// that only clears the same target: the triangle's cost is the difference.
#include "engine/gpu/context.hpp"
#include "engine/gpu/pipeline.hpp"
#include "engine/gpu/target.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

std::span<const kelva_engine::gpu::EmbeddedShader> bench_shaders();

namespace {

using namespace kelva_engine::gpu;

struct Scene {
    std::unique_ptr<Context> ctx;
    ShaderLibrary library;
    std::unique_ptr<PipelineCache> cache;
    ImageTarget target;
    Image texture;
    Buffer vertices;
    Pipeline pipeline;
    BindGroup group;
    std::string error;

    Scene() {
        const char* lvp = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (std::filesystem::exists(lvp)) setenv("VK_ICD_FILENAMES", lvp, 0);
        auto c = Context::create({});
        if (!c) {
            error = c.error().message();
            return;
        }
        ctx = std::move(c).value();
        library.add(bench_shaders());
        cache = std::make_unique<PipelineCache>(*ctx, library);
        target = std::move(ImageTarget::create(*ctx, *cache, 1280, 720, VK_FORMAT_B8G8R8A8_UNORM, true).value());
        texture = std::move(Image::create(*ctx, {4, 4}).value());
        std::vector<uint8_t> texels(64, 200);
        (void)texture.upload(std::as_bytes(std::span(texels)));
        BindGroupLayoutDesc layout{"textured", {{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT}}};
        PipelineDesc desc;
        desc.vertex = {"embedded://kelva_bench/textured.glsl"};
        desc.fragment = ShaderRef{"embedded://kelva_bench/textured.glsl"};
        desc.buffers = {{16, {{0, VK_FORMAT_R32G32_SFLOAT, 0}, {1, VK_FORMAT_R32G32_SFLOAT, 8}}}};
        desc.sets = {layout};
        desc.depth = DepthState{};
        desc.pass = target.pass();
        pipeline = cache->pipeline(desc).value();
        group = std::move(cache->bind_group(layout, {{0, TextureSamplerBinding{&texture, ctx->samplers().get({}).value()}}}).value());
        std::vector<float> v = {-0.9f, -0.8f, 0, 0, 0.9f, -0.7f, 1, 0, 0.1f, 0.9f, 0.5f, 1};
        vertices = Buffer::create(*ctx, v.size() * 4, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, MemoryUse::Upload).value();
        vertices.write(std::as_bytes(std::span(v)));
    }
    ~Scene() {
        if (!ctx) return;
        ctx->wait_idle();
        group.reset();
        cache.reset();
    }

    void frame(bool draw) {
        VkCommandBuffer cmd = ctx->begin_frame();
        target.begin(cmd, {0.1f, 0.2f, 0.3f, 1});
        if (draw) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
            VkDescriptorSet set = group.handle();
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, 0, 1, &set, 0, nullptr);
            VkDeviceSize offset = 0;
            VkBuffer h = vertices.handle();
            vkCmdBindVertexBuffers(cmd, 0, 1, &h, &offset);
            vkCmdDraw(cmd, 3, 1, 0, 0);
        }
        target.end(cmd);
        (void)ctx->end_frame();
    }
};

void run(benchmark::State& state, bool draw) {
    Scene scene;
    if (!scene.ctx) {
        state.SkipWithError(("no Vulkan device: " + scene.error).c_str());
        return;
    }
    for (auto _ : state) scene.frame(draw);
    scene.ctx->wait_idle();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ClearOnly(benchmark::State& state) { run(state, false); }
void BM_TexturedTriangle(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TexturedTriangle)->Unit(benchmark::kMillisecond)->UseRealTime();
