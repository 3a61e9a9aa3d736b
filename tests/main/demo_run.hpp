#pragma once
// The program run on the demo install with state folders of its own, so that no
// setting, log or cache of the machine's user takes part (the test's binary
// carries KELVA_BINARY).
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/demo_install.hpp"
#include "fixtures/tools.hpp"

#include <gtest/gtest.h>

namespace kelva_test {

struct DemoRun {
    kelva_fixtures::TempDir state;
    kelva_fixtures::TempDir store;
    std::filesystem::path install = store / "game";

    explicit DemoRun(const kelva_fixtures::DemoOptions& options = {}) {
        EXPECT_TRUE(kelva_fixtures::write_demo_install(install, options));
    }

    kelva_fixtures::CommandResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), KELVA_BINARY);
        args.insert(args.end(), {"--install", install.string()});
        return kelva_fixtures::run_command(
            args, {},
            {"KELVA_LOG", "SALTMERE_DIR", "KELVA_CONFIG_DIR=" + state.path().string(),
             "KELVA_LOG_DIR=" + (state / "logs").string(), "HOME=" + (state / "home").string(),
             "XDG_CACHE_HOME=" + (state / "xdg-cache").string(), "XDG_STATE_HOME=" + (state / "xdg-state").string()});
    }
};

}  // namespace kelva_test
