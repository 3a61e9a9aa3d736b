#include "game/cheat_files.hpp"

#include "formats/import/menu_ini/system_ini.hpp"
#include "game/local_files.hpp"

namespace kelva_game::cheats {

namespace fs = std::filesystem;

kelva_base::Result<CheatFile> read_cheat_file(const fs::path& install_root, const fs::path& local_root) {
    KELVA_TRY_ASSIGN(const fs::path local, local_files::check_outside_install(install_root, local_root));
    for (const fs::path& candidate : {local / kCheatFileName, install_root / kCheatFileName}) {
        KELVA_TRY_ASSIGN(auto bytes, local_files::read_file(candidate));
        if (!bytes) continue;
        auto decoded = decode_cheat_file(*bytes);
        if (!decoded) return std::move(decoded).error().context(candidate.string());
        return decoded;
    }
    return empty_cheat_file();
}

kelva_base::Result<CheatFile> load_cheat_file(const fs::path& install_root, const fs::path& local_root) {
    using kelva_base::Error;
    KELVA_TRY_ASSIGN(CheatFile file, read_cheat_file(install_root, local_root));
    const fs::path ini_path = install_root / "SYSTEM.INI";
    const std::string reading = "reading " + ini_path.string();
    KELVA_TRY_ASSIGN(auto bytes, local_files::read_file(ini_path));
    if (!bytes) return Error("No such file or directory").context(reading);
    const std::string text(bytes->begin(), bytes->end());
    if (!local_files::valid_utf8(text)) return Error("stream did not contain valid UTF-8").context(reading);
    auto settings = olvex::import::menu_ini::load_system_ini(text);
    if (!settings) return settings.error().to_error();
    const auto& system = settings.value().system;
    const auto& debug = settings.value().debug;
    if (!system.task_system) return Error("SYSTEM.INI [system] task_system missing");
    if (!system.animation_system) return Error("SYSTEM.INI [system] animation_system missing");
    if (!debug.node_marker) return Error("SYSTEM.INI [debug] node_marker missing");
    KELVA_TRY(file.set("task", *system.task_system ? 1 : 0));
    KELVA_TRY(file.set("animation", *system.animation_system ? 1 : 0));
    KELVA_TRY(file.set("nodemarker", *debug.node_marker ? 1 : 0));
    return file;
}

Cheats load_cheats(const fs::path& install_root, const fs::path& local_root) {
    auto saver = std::make_shared<LocalCheatFileSaver>(install_root, local_root);
    auto loaded = load_cheat_file(install_root, local_root);
    if (!loaded) return Cheats::unavailable("SALTMERE.CHT: " + loaded.error().chained(), saver);
    return Cheats::ready(std::move(loaded).value(), saver);
}

kelva_base::Status save_cheat_file(const fs::path& install_root, const fs::path& local_root, const CheatFile& file) {
    KELVA_TRY_ASSIGN(const fs::path local, local_files::check_outside_install(install_root, local_root));
    KELVA_TRY_ASSIGN(const auto bytes, encode_cheat_file(file));
    return local_files::write_file_atomic(local / kCheatFileName, bytes);
}

void carry_out_transfer(CheatTransfer& transfer, Cheats& cheats, const fs::path& install_root,
                        const fs::path& local_root) {
    if (!transfer.request) return;
    const CheatTransferRequest request = *transfer.request;
    transfer.request.reset();
    if (request == CheatTransferRequest::Export) {
        auto current = cheats.storage();
        if (!current) {
            transfer.message = "export failed: " + current.error().chained();
            return;
        }
        auto saved = save_cheat_file(install_root, local_root, current.value());
        transfer.message = saved ? std::string("SALTMERE.CHT exported") : "export failed: " + saved.error().chained();
        return;
    }
    auto loaded = load_cheat_file(install_root, local_root);
    if (!loaded) {
        transfer.message = "import failed: " + loaded.error().chained();
        return;
    }
    if (auto fits = cheats.check_replacement(loaded.value()); !fits) {
        transfer.message = "import failed: " + fits.error().chained();
        return;
    }
    cheats.install(std::move(loaded).value());
    transfer.message = "SALTMERE.CHT imported";
}

}  // namespace kelva_game::cheats
