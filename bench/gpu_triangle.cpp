// Frames per second of one textured triangle at 1280x720 on whatever Vulkan device is chosen
// (Mesa's software driver when VK_ICD_FILENAMES names it): offscreen, and presented to a window
// of a private X server without vsync. The baseline is a frame that only clears the same
// target: the triangle's cost is the difference.
#include "engine/gpu/context.hpp"
#include "engine/gpu/render_world.hpp"
#include "engine/gpu/sdl_surface.hpp"
#include "fixtures/xvfb.hpp"

#include <SDL2/SDL.h>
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

// The same triangle drawn by the render world into a 1280x720 window under Xvfb.
void BM_WindowTriangle(benchmark::State& state) {
    std::string error;
    auto server = kelva_fixtures::XvfbServer::start(360, "1280x720x24", error);
    if (!server) {
        state.SkipWithError(("no private X server: " + error).c_str());
        return;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
    const char* lvp = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (std::filesystem::exists(lvp)) setenv("VK_ICD_FILENAMES", lvp, 0);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    {
        namespace as = kelva_engine::assets;
        using namespace kelva_engine::render;
        kelva_engine::App app;
        auto surface = window ? sdl_window_surface(window, PresentMode::Immediate)
                              : kelva_base::Result<WindowSurface>(kelva_base::Error(SDL_GetError()));
        auto module = surface ? RenderModule::create({.window = std::move(surface).value()})
                              : kelva_base::Result<RenderModule>(surface.error());
        if (!module) {
            state.SkipWithError(module.error().chained().c_str());
        } else {
            app.add_module(std::move(module).value());
            std::vector<uint8_t> texels(64, 200);
            auto texture = app.world().resource<as::Assets<as::Image>>().add(
                {4, 4, as::TextureFormat::Rgba8Unorm, texels, as::DefaultSampler{}});
            StandardMaterial material;
            material.base_color_texture = texture;
            material.double_sided = true;
            auto mat = app.world().resource<as::Assets<StandardMaterial>>().add(material);
            as::Mesh mesh;
            std::vector<float> pos = {-0.9f, -0.8f, -1, 0.9f, -0.7f, -1, 0.1f, 0.9f, -1};
            std::vector<float> uv = {0, 0, 1, 0, 0.5f, 1};
            std::vector<uint8_t> pb(pos.size() * 4), ub(uv.size() * 4);
            std::memcpy(pb.data(), pos.data(), pb.size());
            std::memcpy(ub.data(), uv.data(), ub.size());
            (void)mesh.insert_attribute(as::attribute_position, {as::VertexFormat::Float32x3, pb});
            (void)mesh.insert_attribute(as::attribute_uv_0, {as::VertexFormat::Float32x2, ub});
            auto handle = app.world().resource<as::Assets<as::Mesh>>().add(std::move(mesh));
            app.world().spawn(Mesh3d{handle}, StandardMaterial3d{mat}, Transform{}, Visibility::Inherited);
            app.world().spawn(Camera{}, Projection(OrthographicProjection{}), Transform{});
            for (auto _ : state) {
                SDL_PumpEvents();
                app.update();
            }
            finish_rendering(app);
            state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        }
    }
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

BENCHMARK(BM_WindowTriangle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TexturedTriangle)->Unit(benchmark::kMillisecond)->UseRealTime();
