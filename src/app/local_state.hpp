#pragma once
// Where the program keeps what it writes for itself: one root folder (save slots, preference
// files, install.json, settings.toml) with the cache, logs and screenshots beside or under it.
// Resolved once per process on first use; later changes of the environment have no effect.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace kelva_app {

struct LocalStateDirs {
    std::filesystem::path root;
    std::filesystem::path cache;
    std::filesystem::path logs;
    std::filesystem::path screenshots;
};

// What the resolution looks at; split out so that every branch can be tested without touching
// the process environment.
struct LocalStateInputs {
    std::optional<std::string> kelva_config_dir;  // KELVA_CONFIG_DIR
    bool game_config_dir_exists = false;          // "game-config" is a directory in the cwd
    std::optional<std::string> home;              // HOME
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> xdg_cache_home;
    std::optional<std::string> xdg_state_home;
};

LocalStateInputs local_state_inputs_from_environment();
LocalStateDirs resolve_local_state_dirs(const LocalStateInputs& in);

// The process-wide record (computed once, thread-safe).
const LocalStateDirs& local_state_dirs();
const std::filesystem::path& local_state_config_dir();
const std::filesystem::path& local_state_cache_dir();
const std::filesystem::path& local_state_logs_dir();

// Creates a folder and its missing parents; an existing folder is success.
kelva_base::Status ensure_local_state_dir(const std::filesystem::path& dir);

// The whole file, nothing when it does not exist, or an error "reading {path}". A file longer
// than `max_bytes` is refused without being read whole.
kelva_base::Result<std::optional<std::string>> read_local_state_file(const std::filesystem::path& path,
                                                                     std::size_t max_bytes = std::size_t(-1));

// Writes a whole file: the bytes go to a temporary file in the same folder (unique per process and
// per write), are flushed to disk and renamed over the target, so the old content survives any
// failure. Creates missing parents first. Errors are wrapped in "writing {path}".
kelva_base::Status write_local_state_file(const std::filesystem::path& path, std::string_view bytes);

// The same replacement without the local-state wrapping, for writers with their own messages.
kelva_base::Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Display form of a path in messages.
std::string display(const std::filesystem::path& path);

}  // namespace kelva_app
