#pragma once
// Finding the player's game install and checking the cache folder against it. Only metadata is
// asked of the file system; nothing is read or written.
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace kelva_assets::install {

// The located install: its canonical root folder, never written to.
struct GameInstall {
    std::filesystem::path root;
    bool operator==(const GameInstall&) const = default;
};

}  // namespace kelva_assets::install

namespace kelva_assets::source {

// The canonical folder when it holds "fxart", "maps" and "TOLV.EXE" (entries of any kind).
kelva_base::Result<std::filesystem::path> is_install(const std::filesystem::path& folder);

// The first install at the folder, at one of its ancestors, or in one of the usual sub-folders
// below any of them.
kelva_base::Result<std::filesystem::path> install_candidates(const std::filesystem::path& folder);

// What find_install looks at besides the given folder.
struct SearchEnvironment {
    std::optional<std::string> saltmere_dir;  // SALTMERE_DIR (present even when empty)
    std::optional<std::string> home;          // HOME
    std::optional<std::string> system_drive;  // SystemDrive
    static SearchEnvironment from_process();
};

kelva_base::Result<std::filesystem::path> find_install(const std::optional<std::filesystem::path>& given,
                                                       const SearchEnvironment& env = SearchEnvironment::from_process());

// Resolves `cache` to an absolute path outside the install: no "..", the nearest existing ancestor
// made canonical with the missing names appended; nothing is created.
kelva_base::Result<std::filesystem::path> validate_cache_dir(const std::filesystem::path& install_root,
                                                             const std::filesystem::path& cache);

}  // namespace kelva_assets::source
