#include "game/cheat_files.hpp"

#include "game/local_files.hpp"

namespace kelva_game::cheats {

namespace fs = std::filesystem;

kelva_base::Result<CheatFile> load_cheat_file(const fs::path& install_root, const fs::path& local_root) {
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
