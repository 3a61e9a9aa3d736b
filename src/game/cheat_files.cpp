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

}  // namespace kelva_game::cheats
