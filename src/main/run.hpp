#pragma once
// The program entry: prepares the process, parses the command line, starts logging and runs
// exactly one run mode, tested in a fixed order.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/source/install_source.hpp"
#include "base/error.hpp"
#include "game/fidelity.hpp"
#include "main/args.hpp"
#include "main/settings.hpp"

namespace kelva {

// What the interactive application receives from the entry.
struct LaunchChoices {
    std::string scene;                    // the world of the initial scene request
    kelva_game::fidelity::Fidelity fidelity;
    std::string control_addr;
    std::optional<std::uint16_t> launch_slot;
    std::optional<kelva_assets::install::GameInstall> install;  // headless runs only
};

// The fidelity from the settings, then --mode for all areas, then the per-area options.
kelva_game::fidelity::Fidelity compute_fidelity(const kelva_game::fidelity::Fidelity& from_settings,
                                                const kelva_app::launch::GameOptions& game);

// Runs the modes after logging is up; an error is the failure to report.
kelva_base::Status run_modes(const Args& args);

// The exports of --export-startup, replaceable so the job's order can be checked.
struct StartupExports {
    using Step = std::function<kelva_base::Status(const kelva_assets::install::GameInstall&,
                                                  const std::filesystem::path& cache)>;
    Step movies;
    Step menu;
    Step hud;
    std::function<kelva_base::Status(const kelva_assets::install::GameInstall&, std::string_view world,
                                     const std::filesystem::path& scene_path)>
        world;
    Step art;
};
StartupExports default_startup_exports();

// Movies, menu book, HUD and logbook, the new game's world named by the
// freshly written menu book, then the start-up art; the first failure ends it.
kelva_base::Status export_startup_job(const kelva_assets::install::GameInstall& install,
                                      const std::filesystem::path& cache,
                                      const StartupExports& exports = default_startup_exports());

// The failure report: "fatal: ..." logged, "Error: ..." with "Caused by:" on standard error.
void report_failure(const kelva_base::Error& error);

// The whole entry; returns the exit status.
int main(int argc, char** argv);

// World names of the install for --list-worlds (sorted, without duplicates).
kelva_base::Result<std::vector<std::string>> list_world_names(const kelva_assets::install::GameInstall& install);

// Assembles the interactive application (windowed, or headless) and runs it until it ends.
kelva_base::Status run_application(const Args& args, const LaunchChoices& choices);

}  // namespace kelva
