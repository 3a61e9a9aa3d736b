#pragma once
// SALTMERE.CHT on disk: read from the local-state root first, then from the
// install; written only to the local-state root.
#include <filesystem>

#include "base/error.hpp"
#include "game/cheats.hpp"

namespace kelva_game::cheats {

inline constexpr const char* kCheatFileName = "SALTMERE.CHT";

// The first cheat file found (local root, then install), or the empty cheat file.
kelva_base::Result<CheatFile> read_cheat_file(const std::filesystem::path& install_root,
                                              const std::filesystem::path& local_root);

// The cheat list as the game starts with it: read_cheat_file, then the slots
// "task", "animation" and "nodemarker" taken from the install's SYSTEM.INI
// ([system] task_system, animation_system; [debug] node_marker).
kelva_base::Result<CheatFile> load_cheat_file(const std::filesystem::path& install_root,
                                              const std::filesystem::path& local_root);

// The cheat state for a known install: ready with load_cheat_file's list, or
// unavailable with "SALTMERE.CHT: " and the failure; saving goes to the
// local-state root.
Cheats load_cheats(const std::filesystem::path& install_root, const std::filesystem::path& local_root);
// Writes the 64 values as SALTMERE.CHT into the local-state root.
kelva_base::Status save_cheat_file(const std::filesystem::path& install_root, const std::filesystem::path& local_root,
                                   const CheatFile& file);

// The saver `Cheats` uses for "savecheats": bound to the two folders.
class LocalCheatFileSaver : public CheatFileSaver {
public:
    LocalCheatFileSaver(std::filesystem::path install_root, std::filesystem::path local_root)
        : install_root_(std::move(install_root)), local_root_(std::move(local_root)) {}
    kelva_base::Status save(const CheatFile& file) override {
        return save_cheat_file(install_root_, local_root_, file);
    }

private:
    std::filesystem::path install_root_;
    std::filesystem::path local_root_;
};

// Carries out the debug menu's pending import or export, if any, and leaves
// its outcome as the transfer's message. Import reads the cheat file as the
// loader does and takes its values only when the slot layout matches; export
// writes the current slots. The install is never written.
void carry_out_transfer(CheatTransfer& transfer, Cheats& cheats, const std::filesystem::path& install_root,
                        const std::filesystem::path& local_root);

}  // namespace kelva_game::cheats
