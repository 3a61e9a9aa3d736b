#include "main/run.hpp"

#include <cstdio>
#include <string>

#include <fmt/core.h>

#include "app/local_state.hpp"
#include "app/logging.hpp"
#include "engine/log.hpp"
#include "app/native_install.hpp"
#include "app/process.hpp"
#include "assets/disc/music.hpp"
#include "assets/menu/book.hpp"
#include "assets/scene/world_export.hpp"
#include "assets/hud_export/hud_export.hpp"
#include "assets/startup/menu_export.hpp"
#include "assets/startup/movies.hpp"
#include "assets/startup/startup_art.hpp"
#include "assets/source/cache_output.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/json_record.hpp"
#include "main/session/slots.hpp"

using kelva_base::Error;
using kelva_base::Status;
using kelva_game::fidelity::Fidelity;
using kelva_game::fidelity::Mode;

namespace kelva {

namespace {

// Jobs that belong to parts of the program this build does not have yet.
Error not_available(std::string_view what) {
    return Error(fmt::format("{} is not available yet: this build cannot do it", what));
}

Mode mode_of(const std::string& text) { return text == "modern" ? Mode::Modern : Mode::Faithful; }

// The new game's world as the exported menu book names it.
kelva_base::Result<std::uint32_t> new_game_world(const std::filesystem::path& cache) {
    const std::filesystem::path path = cache / kelva_assets::startup::menu_export::kBookPath;
    auto bytes = kelva_base::read_file_if_exists(path);
    if (!bytes) return std::move(bytes).error().context(fmt::format("reading {}", path.string()));
    if (!*bytes) return Error(fmt::format("reading {}: the file does not exist", path.string()));
    auto book = kelva_base::json::read_document<kelva_assets::menu::MenuAsset>(**bytes);
    if (!book) return Error(fmt::format("decoding {}: {}", path.string(), book.error().message()));
    return book->new_game.world;
}

}  // namespace

StartupExports default_startup_exports() {
    namespace startup = kelva_assets::startup;
    StartupExports e;
    e.movies = [](const auto& install, const auto& cache) { return startup::export_movies(install, cache); };
    e.menu = [](const auto& install, const auto& cache) { return startup::export_menu(install.root, cache); };
    e.hud = [](const auto& install, const auto& cache) { return kelva_assets::export_hud_and_logbook(install.root, cache); };
    e.world = [](const auto& install, std::string_view world, const auto& scene_path) {
        return kelva_assets::scene::export_world_quiet(install, world, scene_path);
    };
    e.art = [](const auto& install, const auto& cache) { return startup::export_startup(install.root, cache); };
    return e;
}

Status export_startup_job(const kelva_assets::install::GameInstall& install, const std::filesystem::path& cache,
                          const StartupExports& exports) {
    KELVA_TRY(exports.movies(install, cache));
    KELVA_TRY(exports.menu(install, cache));
    KELVA_TRY(exports.hud(install, cache));
    KELVA_TRY_ASSIGN(const std::uint32_t world, new_game_world(cache));
    const std::string scene = std::to_string(world);
    KELVA_TRY(exports.world(install, scene, cache / (scene + ".glb")));
    return exports.art(install, cache);
}

Fidelity compute_fidelity(const Fidelity& from_settings, const kelva_app::launch::GameOptions& game) {
    Fidelity f = from_settings;
    if (game.mode) f = Fidelity::all(mode_of(*game.mode));
    if (game.water) f.water = mode_of(*game.water);
    if (game.fog) f.fog = mode_of(*game.fog);
    if (game.sky) f.sky = mode_of(*game.sky);
    if (game.music) f.music = mode_of(*game.music);
    if (game.controls) f.player_controller = mode_of(*game.controls);
    if (game.camera) f.camera = mode_of(*game.camera);
    return f;
}

Status run_modes(const Args& args) {
    namespace slots = kelva::session::slots;
    const slots::SlotStore store = slots::SlotStore::in_local_state();

    // The slot listing wins over every other option.
    if (args.list_slots) {
        KELVA_TRY_ASSIGN(slots::Listing listing, slots::list_slots(store));
        std::string line = slots::listing_json(listing.slots) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return {};
    }
    if (args.headless && (args.game.new_game || args.game.movie))
        return Error("--new-game and --movie drive the book menu, which --headless does not open");

    LaunchChoices choices;
    if (args.load_slot) {
        KELVA_TRY(slots::verify_slot_revision(store, *args.load_slot, std::nullopt));
        choices.launch_slot = args.load_slot;
    }

    const bool needs_install = args.headless || args.audit_worlds || args.export_scene || args.list_worlds ||
                               args.export_all_worlds || args.export_startup;
    if (needs_install) {
        KELVA_TRY_ASSIGN(std::filesystem::path root, kelva_app::launch::resolve_install(args.install.install));
        choices.install = kelva_assets::install::GameInstall{root};
    }

    if (args.audit_worlds) return not_available("the world audit");
    if (args.list_worlds) {
        KELVA_TRY_ASSIGN(std::vector<std::string> names, list_world_names(*choices.install));
        std::string line = "[";
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) line += ',';
            kelva_base::json::append_string(line, names[i]);
        }
        line += "]\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return {};
    }

    KELVA_TRY_ASSIGN(Settings settings, load_settings());
    if (args.game.scene)
        settings.scene = *args.game.scene;
    else if (settings.scene_refused)
        return *settings.scene_refused;
    if (choices.install) {
        KELVA_TRY(kelva_assets::source::validate_cache_dir(choices.install->root, kelva_app::local_state_cache_dir()));
    }
    // The music goes into the cache before any export job, also beside --export-scene.
    if (args.export_startup || args.export_all_worlds) {
        KELVA_TRY_ASSIGN(kelva_assets::source::CacheFolder cache,
                         kelva_assets::source::CacheFolder::open(*choices.install, kelva_app::local_state_cache_dir()));
        KELVA_TRY(kelva_assets::disc::export_music(*choices.install, cache));
    }
    choices.fidelity = compute_fidelity(settings.fidelity, args.game);

    if (args.export_scene) {
        const std::filesystem::path cache = kelva_app::local_state_cache_dir();
        return kelva_assets::scene::export_world_quiet(*choices.install, settings.scene,
                                                       cache / (settings.scene + ".glb"));
    }
    if (args.export_startup) return export_startup_job(*choices.install, kelva_app::local_state_cache_dir());
    if (args.export_all_worlds)
        return kelva_assets::scene::world_export_status(*choices.install, kelva_app::local_state_cache_dir());

    choices.scene = settings.scene;
    choices.control_addr = args.control ? *args.control : settings.control_addr;
    return run_application(args, choices);
}

void report_failure(const Error& error) {
    kelva_engine::log_error("kelva", "fatal: {}", error.chained());
    // Written by length with control characters escaped: a message may carry NUL or terminal
    // escapes from the file it names.
    std::string text = "Error: ";
    kelva_app::logging::append_escaped_message(text, error.message());
    text += "\n";
    if (!error.causes().empty()) {
        text += "\nCaused by:\n";
        for (const auto& cause : error.causes()) {
            text += "    ";
            kelva_app::logging::append_escaped_message(text, cause);
            text += "\n";
        }
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

int main(int argc, char** argv) {
    kelva_app::configure_default_thread_stack();
    // Nothing to attach to on this platform: the terminal is inherited.
    std::vector<std::string> arguments(argv, argv + argc);
    auto parsed = parse_args(arguments);
    if (auto* exit = std::get_if<ParseExit>(&parsed)) return exit->status;
    const Args& args = std::get<Args>(parsed);

    kelva_app::logging::install(kelva_app::logging::setup(args.log, "kelva"));
    kelva_app::logging::install_panic_hook();
    kelva_app::logging::log_startup(args.log, "kelva", argc, argv);

    if (auto st = run_modes(args); !st) {
        report_failure(st.error());
        return 1;
    }
    return 0;
}

}  // namespace kelva
