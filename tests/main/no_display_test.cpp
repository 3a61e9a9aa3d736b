// labels: main window
// A windowed run with no display answering ends at once with status 1 and says why, instead
// of running without a window.
#include "fixtures/tools.hpp"
#include "fixtures/xvfb.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using kelva_fixtures::TempDir;

TEST(NoDisplay, WindowedRunIsRefused) {
    TempDir state;
    struct Case {
        const char* display;  // nullptr: unset
        const char* says;
    };
    // ":77" names a display no server answers on (the tests' servers use other numbers).
    for (Case c : {Case{nullptr, "(DISPLAY is not set)"}, Case{":77", "(DISPLAY is \":77\")"}}) {
        std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "KELVA_LOG", "SALTMERE_DIR",
                                        "KELVA_CONFIG_DIR=" + state.path().string(),
                                        "KELVA_LOG_DIR=" + state.path().string(),
                                        "HOME=" + state.path().string() + "/home"};
        if (c.display) env.push_back(std::string("DISPLAY=") + c.display);
        auto start = std::chrono::steady_clock::now();
        auto r = kelva_fixtures::run_command({KELVA_BINARY}, {}, env);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("no display to open the window on ") + c.says +
                             "; use --headless to run without a window"),
                  std::string::npos)
            << r.err;
        EXPECT_LT(took, std::chrono::seconds(10));
    }
}

// A display but no Vulkan driver: the windowed run ends with status 1 and says why.
TEST(NoDisplay, NoVulkanDeviceEndsTheWindowedRun) {
    std::string error;
    auto server = kelva_fixtures::XvfbServer::start(330, "320x240x24", error);
    if (!server) GTEST_SKIP() << "no private X server: " << error;
    TempDir state;
    std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "KELVA_LOG", "SALTMERE_DIR",
                                    "VK_ICD_FILENAMES", "VK_DRIVER_FILES",
                                    "DISPLAY=" + server->display(),
                                    "VK_ICD_FILENAMES=" + (state.path() / "none.json").string(),
                                    "KELVA_CONFIG_DIR=" + state.path().string(),
                                    "KELVA_LOG_DIR=" + state.path().string(),
                                    "HOME=" + state.path().string() + "/home"};
    auto r = kelva_fixtures::run_command({KELVA_BINARY}, {}, env);
    EXPECT_EQ(r.status, 1) << r.err;
    // Without a driver the window cannot even be made for Vulkan; with one but no usable device
    // the renderer says so. Either way the message names Vulkan.
    EXPECT_NE(r.err.find("Vulkan"), std::string::npos) << r.err;
}

}  // namespace
