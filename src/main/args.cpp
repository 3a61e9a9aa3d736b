#include "main/args.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>

#include "base/files.hpp"

namespace kelva {

namespace {

using kelva_app::launch::Checked;
using kelva_app::launch::GameOptions;
using kelva_app::launch::InstallArgs;
using kelva_app::launch::parse_movie;
using kelva_app::launch::parse_scene;
using kelva_app::launch::parse_view;
using kelva_app::launch::parse_volume;
using kelva_app::logging::Filter;
using kelva_app::logging::kFilterVariable;
using kelva_app::logging::LogArgs;

// The option groups: each binds its values while parsing and reads them back afterwards.

template <class T>
std::string validate_with(Checked<T> (*parse)(const std::string&), std::string& value) {
    auto r = parse(value);
    if (r.index() == 1) return std::get<1>(r);
    return {};
}

struct InstallMatches {
    std::string install;
    CLI::Option* install_opt = nullptr;
};

struct GameMatches {
    std::string scene, view, movie, volume, mode, water, fog, sky, music, controls, camera, splash;
    bool skip_startup = false, new_game = false, skip_movies = false;
    CLI::Option *scene_opt = nullptr, *view_opt = nullptr, *new_game_opt = nullptr, *movie_opt = nullptr,
                *volume_opt = nullptr, *mode_opt = nullptr, *water_opt = nullptr, *fog_opt = nullptr,
                *sky_opt = nullptr, *music_opt = nullptr, *controls_opt = nullptr, *camera_opt = nullptr,
                *splash_opt = nullptr;
};

struct LogMatches {
    std::string console = kelva_app::logging::kDefaultConsoleFilter;
    std::string log_file = kelva_app::logging::kDefaultFileFilter;
    std::string dir;
    CLI::Option* dir_opt = nullptr;
};

void add_install_options(CLI::App& cmd, InstallMatches& m) {
    const char* group = "Installation source";
    m.install_opt = cmd.add_option("--install", m.install, "Original Saltmere directory, or its HTTP URL in a browser. Read only")
                        ->type_name("INSTALL")
                        ->envname("SALTMERE_DIR")
                        ->group(group)
                        ->check(CLI::Validator(
                            [](std::string& v) -> std::string { return v.empty() ? "a value is required" : ""; },
                            "", "install"));
    cmd.description("Installation source. Native applications discover an install when omitted");
}

InstallArgs install_from(const InstallMatches& m) {
    InstallArgs a;
    if (m.install_opt && m.install_opt->count() > 0) a.install = std::filesystem::path(m.install);
    return a;
}

void add_game_options(CLI::App& cmd, GameMatches& m) {
    const char* group = "Game options";
    auto text_check = [](auto parse) {
        return CLI::Validator([parse](std::string& v) -> std::string { return validate_with(parse, v); }, "", "");
    };
    const std::vector<std::string> modes{"faithful", "modern"};
    auto choice = [&](const char* name, std::string& into, const char* value_name, const char* help,
                      const std::vector<std::string>& values) {
        return cmd.add_option(name, into, help)->type_name(value_name)->group(group)->check(CLI::IsMember(values));
    };
    m.scene_opt = cmd.add_option("--scene", m.scene, "WORLD.INI world ID or map stem to load directly")
                      ->type_name("SCENE")
                      ->group(group)
                      ->check(CLI::Validator(
                          [](std::string& v) -> std::string { return validate_with(&parse_scene, v); },
                          "", ""));
    m.view_opt = cmd.add_option("--view", m.view,
                                "First-world inspection camera: scene-space x,y,z and unit quaternion qx,qy,qz,qw")
                     ->type_name("VIEW")
                     ->group(group)
                     ->check(text_check(&parse_view));
    cmd.add_flag("--skip-startup", m.skip_startup, "Bypass the splash while preparing the book menu behind the title")
        ->group(group);
    m.new_game_opt = cmd.add_flag("--new-game", m.new_game,
                                  "Start a new game as the book's New Game entry does. Implies --skip-startup")
                         ->group(group);
    m.movie_opt = cmd.add_option("--movie", m.movie,
                                 "Play a Movies-page cinematic directly, by zero-based MENU.INI index, then return to "
                                 "the book. Plays hidden entries too. Implies --skip-startup")
                      ->type_name("INDEX")
                      ->group(group)
                      ->check(text_check(&parse_movie));
    cmd.add_flag("--skip-movies", m.skip_movies,
                 "Enter a new game without its introduction movie, from this launch and from the menu entry")
        ->group(group);
    m.volume_opt = cmd.add_option("--volume", m.volume,
                                  "Master output volume for this launch, in percent; 0 silences all audio. Not saved")
                       ->type_name("PERCENT")
                       ->group(group)
                       ->check(text_check(&parse_volume));
    m.mode_opt = choice("--mode", m.mode, "MODE",
                        "Sets every presentation area, including the modern lighting pipeline. The per-area flags "
                        "below override it for their area",
                        modes);
    m.water_opt = choice("--water", m.water, "WATER", "Water presentation mode", modes);
    m.fog_opt = choice("--fog", m.fog, "FOG", "Fog presentation mode", modes);
    m.sky_opt = choice("--sky", m.sky, "SKY", "Sky presentation mode", modes);
    m.music_opt = choice("--music", m.music, "MUSIC", "CD music mode; modern mutes CD-ROM data bytes inside audio tracks",
                         modes);
    m.controls_opt = choice("--controls", m.controls, "CONTROLS",
                            "Player controls; modern moves with W, A, S and D relative to the camera", modes);
    m.camera_opt = choice("--camera", m.camera, "CAMERA", "Follow camera; modern turns it with the mouse", modes);
    m.splash_opt = choice("--splash", m.splash, "SPLASH",
                          "Installed 3dfx splash: the GOG Windows launch's `3DfxSpl2.dll` or the DOS Glide overlay",
                          {"windows", "dos"});
    m.new_game_opt->excludes(m.scene_opt)->excludes(m.movie_opt);
    m.movie_opt->excludes(m.scene_opt);
    cmd.description("Game options have identical names and values in CLI flags and URL parameters");
}

GameOptions game_from(const GameMatches& m) {
    auto given = [](const CLI::Option* o) { return o && o->count() > 0; };
    auto text = [&](const CLI::Option* o, const std::string& v) -> std::optional<std::string> {
        if (!given(o)) return std::nullopt;
        return v;
    };
    GameOptions g;
    if (given(m.scene_opt)) g.scene = std::get<0>(parse_scene(m.scene));
    if (given(m.view_opt)) g.view = std::get<0>(parse_view(m.view));
    g.skip_startup = m.skip_startup;
    g.new_game = m.new_game;
    if (given(m.movie_opt)) g.movie = std::get<0>(parse_movie(m.movie));
    g.skip_movies = m.skip_movies;
    if (given(m.volume_opt)) g.volume = std::get<0>(parse_volume(m.volume));
    g.mode = text(m.mode_opt, m.mode);
    g.water = text(m.water_opt, m.water);
    g.fog = text(m.fog_opt, m.fog);
    g.sky = text(m.sky_opt, m.sky);
    g.music = text(m.music_opt, m.music);
    g.controls = text(m.controls_opt, m.controls);
    g.camera = text(m.camera_opt, m.camera);
    g.splash = text(m.splash_opt, m.splash);
    return g;
}

void add_log_options(CLI::App& cmd, LogMatches& m) {
    const char* group = "Log options";
    auto check = CLI::Validator(
        [](std::string& v) -> std::string {
            auto f = Filter::parse_strict(v);
            if (!f) return f.error().message();
            return {};
        },
        "", "");
    cmd.add_option("--log", m.console, "Console log filter, for example `warn` or `info,kelva_game=debug`")
        ->type_name("CONSOLE")
        ->envname(kFilterVariable)
        ->group(group)
        ->check(check);
    cmd.add_option("--log-file", m.log_file, "Log file filter. `off` disables the file")
        ->type_name("log_file")
        ->envname("KELVA_LOG_FILE")
        ->group(group)
        ->check(check);
    m.dir_opt = cmd.add_option("--log-dir", m.dir, "Directory for the daily log files. Defaults to the local state directory")
                    ->type_name("DIR")
                    ->envname("KELVA_LOG_DIR")
                    ->group(group);
    cmd.description("Log options shared by the native applications' command lines");
}

LogArgs log_from(const LogMatches& m) {
    LogArgs a;
    a.console = m.console;
    a.log_file = m.log_file;
    if (m.dir_opt && m.dir_opt->count() > 0) a.dir = std::filesystem::path(m.dir);
    return a;
}

}  // namespace

std::variant<Args, ParseExit> parse_args(const std::vector<std::string>& argv, std::string* out, std::string* err) {
    CLI::App cmd;
    cmd.name("kelva");
    InstallMatches install;
    GameMatches game;
    LogMatches log;
    add_install_options(cmd, install);
    add_game_options(cmd, game);
    add_log_options(cmd, log);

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

    a.install = install_from(install);
    a.game = game_from(game);
    a.log = log_from(log);
    if (load_slot->count() > 0) a.load_slot = slot;
    if (control_opt->count() > 0) a.control = control;
    return a;
}

}  // namespace kelva
