#include "app/local_state.hpp"

#include "base/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_app {

namespace {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// An XDG base folder: the variable when it names an absolute path, else HOME joined with the
// usual default. Nothing when neither is usable.
std::optional<fs::path> xdg_base(const std::optional<std::string>& var, const std::optional<std::string>& home,
                                 const char* fallback) {
    if (var && !var->empty() && fs::path(*var).is_absolute()) return fs::path(*var);
    if (home && !home->empty()) return fs::path(*home) / fallback;
    return std::nullopt;
}

}  // namespace

std::string display(const fs::path& path) { return path.string(); }

LocalStateInputs local_state_inputs_from_environment() {
    LocalStateInputs in;
    in.kelva_config_dir = env("KELVA_CONFIG_DIR");
    std::error_code ec;
    in.game_config_dir_exists = fs::is_directory("game-config", ec);
    in.home = env("HOME");
    in.xdg_config_home = env("XDG_CONFIG_HOME");
    in.xdg_cache_home = env("XDG_CACHE_HOME");
    in.xdg_state_home = env("XDG_STATE_HOME");
    return in;
}

LocalStateDirs resolve_local_state_dirs(const LocalStateInputs& in) {
    auto from_root = [](fs::path root) {
        LocalStateDirs d;
        d.cache = root / "cache";
        d.logs = root / "logs";
        d.screenshots = root / "screenshots";
        d.root = std::move(root);
        return d;
    };
    if (in.kelva_config_dir && !in.kelva_config_dir->empty()) return from_root(fs::path(*in.kelva_config_dir));
    if (in.game_config_dir_exists) return from_root(fs::path("game-config"));
    auto config = xdg_base(in.xdg_config_home, in.home, ".config");
    auto cache = xdg_base(in.xdg_cache_home, in.home, ".cache");
    auto state = xdg_base(in.xdg_state_home, in.home, ".local/state");
    if (config && cache && state) {
        LocalStateDirs d;
        d.root = *config / "kelva";
        d.cache = *cache / "kelva";
        d.logs = *state / "kelva" / "logs";
        d.screenshots = *state / "kelva" / "screenshots";
        return d;
    }
    return from_root(fs::path("game-config"));
}

const LocalStateDirs& local_state_dirs() {
    static const LocalStateDirs dirs = resolve_local_state_dirs(local_state_inputs_from_environment());
    return dirs;
}
const fs::path& local_state_config_dir() { return local_state_dirs().root; }
const fs::path& local_state_cache_dir() { return local_state_dirs().cache; }
const fs::path& local_state_logs_dir() { return local_state_dirs().logs; }

Status ensure_local_state_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        std::string cause = ec ? ec.message() : std::strerror(ENOTDIR);
        return Error(cause).context("creating local state directory " + display(dir));
    }
    return {};
}

Result<std::optional<std::string>> read_local_state_file(const fs::path& path, std::size_t max_bytes) {
    auto bytes = kelva_base::read_file_if_exists(path, max_bytes);
    if (!bytes) return std::move(bytes).error().context("reading " + display(path));
    return bytes;
}

Status replace_file_atomically(const fs::path& path, std::string_view bytes) {
    return kelva_base::replace_file_atomically(path, bytes);
}

Status write_local_state_file(const fs::path& path, std::string_view bytes) {
    const std::string outer = "writing " + display(path);
    fs::path parent = path.parent_path();
    if (path.empty() || !path.has_filename()) return Error("local state path has no parent").context(outer);
    if (!parent.empty()) {
        if (auto st = ensure_local_state_dir(parent); !st) return std::move(st).error().context(outer);
    }
    if (auto st = replace_file_atomically(path, bytes); !st) return std::move(st).error().context(outer);
    return {};
}

}  // namespace kelva_app
