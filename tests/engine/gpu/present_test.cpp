// labels: render gpu window tool slow
// Presenting to a real window under a private X server: the screen shows the clear colour,
// through a resize, in both vsync modes.
#include "engine/gpu/render_world.hpp"
#include "engine/gpu/sdl_surface.hpp"
#include "fixtures/xvfb.hpp"
#include "gpu_fixture.hpp"

#include <SDL2/SDL.h>
#include <png.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace kelva_engine;
using namespace kelva_engine::gpu;
using namespace kelva_engine::render;

constexpr int screen_w = 320, screen_h = 240;

// The colour at (x, y) of the whole X screen, as ffmpeg's x11grab sees it.
std::array<int, 3> grab(const std::string& display, int x, int y) {
    auto r = kelva_fixtures::run_command({"ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size",
                                          std::to_string(screen_w) + "x" + std::to_string(screen_h), "-i", display,
                                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.out.size() != size_t(screen_w * screen_h * 3)) return {-1, -1, -1};
    const auto* p = reinterpret_cast<const uint8_t*>(r.out.data()) + (size_t(y) * screen_w + x) * 3;
    return {p[0], p[1], p[2]};
}

// Presentation reaches the X server asynchronously: look again for a short while.
std::array<int, 3> grab_expecting(const std::string& display, int x, int y, std::array<int, 3> want) {
    std::array<int, 3> got{};
    for (int attempt = 0; attempt < 20; ++attempt) {
        got = grab(display, x, y);
        if (got == want) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return got;
}

TEST(Present, WindowShowsTheClearColourThroughAResize) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    std::string error;
    auto server = kelva_fixtures::XvfbServer::start(300, std::to_string(screen_w) + "x" + std::to_string(screen_h) + "x24", error);
    if (!server) GTEST_SKIP() << "no private X server: " << error;
    setenv("DISPLAY", server->display().c_str(), 1);
    kelva_test::prefer_software_driver();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();

    // The last run draws the camera offscreen first (a prepass and transmission steps), then
    // copies the frame to the window.
    for (auto [mode, offscreen] : {std::pair{PresentMode::AutoVsync, false}, std::pair{PresentMode::AutoNoVsync, false},
                                   std::pair{PresentMode::AutoVsync, true}}) {
        SCOPED_TRACE(mode == PresentMode::AutoVsync ? "vsync" : "no vsync");
        SCOPED_TRACE(offscreen ? "drawn offscreen first" : "drawn to the window");
        SDL_Window* window = SDL_CreateWindow("present", 20, 30, 64, 48, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        {
            App app;
            auto surface = sdl_window_surface(window, mode);
            ASSERT_TRUE(surface.ok()) << surface.error().message();
            // The window reports no drawable area while `hidden` is set, as a minimised one does.
            auto hidden = std::make_shared<bool>(false);
            surface->drawable_size = [inner = surface->drawable_size, hidden] {
                return *hidden ? std::pair<uint32_t, uint32_t>{0, 0} : inner();
            };
            auto module = RenderModule::create({.context = {.validation = true}, .window = std::move(surface).value()});
            if (!module) GTEST_SKIP() << "no Vulkan device to present with: " << module.error().chained();
            app.add_module(std::move(module).value());
            Camera cam;
            cam.clear_color = {ClearColorConfig::Kind::Custom, {0.2f, 0.4f, 0.6f, 1.0f}};
            Entity camera = app.world().spawn(cam, Projection(OrthographicProjection{}), Transform{});
            if (offscreen) (void)app.world().insert(camera, DepthPrepass{}, ScreenSpaceTransmission{2});
            auto& device = app.world().resource<RenderAppHandle>().app->world().resource<RenderDevice>();
            auto frames = [&](int n) {
                for (int i = 0; i < n; ++i) {
                    SDL_PumpEvents();
                    app.update();
                }
                finish_rendering(app);
            };
            // The window system answers asynchronously: step frames until it has (bounded).
            auto frames_until = [&](auto done) {
                for (int i = 0; i < 40 && !done(); ++i) frames(1);
                return done();
            };
            frames(4);
            EXPECT_TRUE(frames_until([&] { return app.world().resource<window::FramePacing>().presented; }));
            VkPresentModeKHR chosen = device.window->mode();
            if (mode == PresentMode::AutoVsync)
                EXPECT_TRUE(chosen == VK_PRESENT_MODE_FIFO_KHR || chosen == VK_PRESENT_MODE_FIFO_RELAXED_KHR);
            else
                EXPECT_TRUE(chosen != VK_PRESENT_MODE_FIFO_RELAXED_KHR);
            int x = 0, y = 0;
            SDL_GetWindowPosition(window, &x, &y);
            EXPECT_EQ(grab_expecting(server->display(), x + 32, y + 24, {51, 102, 153}), (std::array<int, 3>{51, 102, 153}));

            // A screenshot of the window is the clear colour everywhere, at the window's size; its
            // observers receive it once, one saving it as a PNG, and the entity goes.
            Screenshot shot;
            kelva_fixtures::TempDir dir;
            std::vector<std::pair<uint32_t, uint32_t>> observed;
            Entity shot_entity = app.world().spawn(shot);
            ASSERT_TRUE(observe(app.world(), shot_entity, "record", [&](On<ScreenshotCaptured> c) {
                            observed.emplace_back(c->image.width, c->image.height);
                        }).ok());
            ASSERT_TRUE(observe(app.world(), shot_entity, "save", save_to_disk(dir / "shot.png")).ok());
            ASSERT_TRUE(frames_until([&] {
                std::lock_guard lock(shot.result->mutex);
                return shot.result->ready;
            }));
            {
                std::lock_guard lock(shot.result->mutex);
                const Pixels& p = shot.result->pixels;
                ASSERT_EQ(p.width, 64u);
                ASSERT_EQ(p.height, 48u);
                for (uint32_t y = 0; y < p.height; ++y)
                    for (uint32_t x = 0; x < p.width; ++x) {
                        const uint8_t* t = p.at(x, y);
                        ASSERT_EQ((std::array<int, 4>{t[0], t[1], t[2], t[3]}), (std::array<int, 4>{51, 102, 153, 255}))
                            << x << "," << y;
                    }
            }
            frames(1);
            EXPECT_EQ(observed, (std::vector<std::pair<uint32_t, uint32_t>>{{64, 48}}));
            EXPECT_FALSE(app.world().alive(shot_entity));
            png_image saved{};
            saved.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_file(&saved, (dir / "shot.png").c_str())) << saved.message;
            saved.format = PNG_FORMAT_RGBA;
            std::vector<uint8_t> texels(PNG_IMAGE_SIZE(saved));
            ASSERT_TRUE(png_image_finish_read(&saved, nullptr, texels.data(), 0, nullptr)) << saved.message;
            ASSERT_EQ(saved.width, 64u);
            ASSERT_EQ(saved.height, 48u);
            for (size_t i = 0; i < texels.size(); i += 4)
                ASSERT_EQ((std::array<int, 4>{texels[i], texels[i + 1], texels[i + 2], texels[i + 3]}),
                          (std::array<int, 4>{51, 102, 153, 255}));

            // 0x0: nothing is drawn or presented, and the loop paces itself; then back.
            *hidden = true;
            frames(2);
            EXPECT_FALSE(app.world().resource<window::FramePacing>().presented);
            *hidden = false;
            EXPECT_TRUE(frames_until([&] { return app.world().resource<window::FramePacing>().presented; }));

            SDL_SetWindowSize(window, 100, 80);
            frames_until([&] { return device.window->extent().width == 100 && device.window->extent().height == 80; });
            frames(2);
            EXPECT_EQ(device.window->extent().width, 100u);
            EXPECT_EQ(device.window->extent().height, 80u);
            EXPECT_GE(device.window->recreations(), 1u);
            SDL_GetWindowPosition(window, &x, &y);
            EXPECT_EQ(grab_expecting(server->display(), x + 90, y + 70, {51, 102, 153}), (std::array<int, 3>{51, 102, 153}))
                << "the grown part";
            for (auto& m : device.ctx->take_validation_messages()) ADD_FAILURE() << "validation: " << m;
        }
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
