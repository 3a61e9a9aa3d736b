#include "main/args.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/files.hpp"

namespace kelva {

std::variant<Args, ParseExit> parse_args(const std::vector<std::string>& argv, std::string* out, std::string* err) {
    using kelva_app::launch::GameOptions;
    using kelva_app::launch::InstallArgs;
    using kelva_app::logging::LogArgs;

    CLI::App cmd;
    cmd.name("kelva");
    InstallArgs::Matches install;
    GameOptions::Matches game;
    LogArgs::Matches log;
    InstallArgs::add_options(cmd, install);
    GameOptions::add_options(cmd, game);
    LogArgs::add_options(cmd, log);

    Args a;
    std::string slot_text;
    std::string control;
    const char* group = "Program";
    auto* headless = cmd.add_flag("--headless", a.headless,
                                  "No window, no renderer: preload, scene export and the control server only")
                         ->group(group);
    cmd.add_flag("--audit-worlds", a.audit_worlds,
                 "Audit every installed WORLD.INI entry without a window; reports go under magic/artifacts/world-audit")
        ->group(group);
    auto* export_scene = cmd.add_flag("--export-scene", a.export_scene, "Export the selected scene and exit")->group(group);
    cmd.add_flag("--list-worlds", a.list_worlds, "Print accepted world names as JSON and exit")->group(group);
    cmd.add_flag("--export-all-worlds", a.export_all_worlds, "Export every WORLD.INI world to the browser cache and exit")
        ->group(group);
    cmd.add_flag("--export-startup", a.export_startup,
                 "Export splash, title, book-menu, cinematics and HUD assets to the browser cache and exit")
        ->group(group);
    std::uint16_t slot = 0;
    auto* load_slot = cmd.add_option("--load-slot", slot,
                                     "Restore the newest save in this slot of game-config/slots through the book. "
                                     "Implies --skip-startup")
                          ->type_name("SLOT")
                          ->group(group);
    cmd.add_flag("--list-slots", a.list_slots, "Print the saved slots as JSON and exit")->group(group);
    auto* control_opt = cmd.add_option("--control", control, "Control server bind address")
                            ->type_name("CONTROL")
                            ->envname("KELVA_CONTROL_ADDR")
                            ->group(group)
                            ->check(CLI::Validator(
                                [](std::string& v) -> std::string {
                                    return kelva_base::valid_utf8(v) ? "" : "invalid UTF-8 was detected";
                                },
                                "", ""));

    export_scene->needs(game.scene_opt);
    load_slot->excludes(game.scene_opt)->excludes(game.new_game_opt)->excludes(game.movie_opt)->excludes(headless);

    cmd.description(
        "Kelva plays Saltmere on its own engine, from the game files of your own GOG install");
    cmd.set_version_flag("-V,--version", "kelva 0.9.0");

    std::vector<std::string> rest(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    std::reverse(rest.begin(), rest.end());  // CLI11 takes the arguments last-first
    try {
        cmd.parse(rest);
    } catch (const CLI::ParseError& e) {
        std::ostringstream o, r;
        int code = cmd.exit(e, o, r);
        if (out) *out += o.str();
        else std::fputs(o.str().c_str(), stdout);
        if (err) *err += r.str();
        else std::fputs(r.str().c_str(), stderr);
        bool success = code == 0;
        return ParseExit{success ? 0 : 2};
    }

    a.install = InstallArgs::from_matches(install);
    a.game = GameOptions::from_matches(game);
    a.log = LogArgs::from_matches(log);
    if (load_slot->count() > 0) a.load_slot = slot;
    if (control_opt->count() > 0) a.control = control;
    return a;
}

}  // namespace kelva
