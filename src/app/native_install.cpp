#include "app/native_install.hpp"

#include <cstdlib>

#include <fmt/core.h>

#include "base/files.hpp"
#include "base/json.hpp"
#include "assets/source/install_source.hpp"
#include "app/local_state.hpp"
#include "app/logging.hpp"
#include "engine/log.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;

namespace kelva_app::native_install {

namespace {
constexpr std::size_t kMaxRememberedBytes = 1u << 20;
}  // namespace

Result<std::string> encode_remembered(const fs::path& root) {
    const std::string& text = root.native();
    if (!kelva_base::valid_utf8(text)) return Error("path contains invalid UTF-8 characters");
    std::string out;
    kelva_base::json::append_string(out, text);
    return out;
}

Result<std::optional<fs::path>> read_remembered_folder(const fs::path& file) {
    // The file holds one folder path; anything far longer (or a device that never ends) is refused.
    auto bytes = read_local_state_file(file, kMaxRememberedBytes);
    if (!bytes) return std::move(bytes).error().context(display(file) + ": reading saved game-files location");
    if (!*bytes) return std::optional<fs::path>{};
    auto text = decode_remembered(**bytes);
    if (!text) return std::move(text).error().context(display(file) + ": invalid saved game-files location");
    return std::optional<fs::path>(fs::path(*text));
}

Result<fs::path> locate_install(const std::optional<fs::path>& explicit_folder, const fs::path& remembered_file) {
    if (explicit_folder) return kelva_assets::source::install_candidates(*explicit_folder);
    KELVA_TRY_ASSIGN(std::optional<fs::path> remembered, read_remembered_folder(remembered_file));
    if (!remembered) {
        // SALTMERE_DIR has been folded into the explicit folder already.
        auto env = kelva_assets::source::SearchEnvironment::from_process();
        env.saltmere_dir.reset();
        return kelva_assets::source::find_install(std::nullopt, env);
    }
    auto r = kelva_assets::source::install_candidates(*remembered);
    if (!r) return std::move(r).error().context("The remembered game-files folder is no longer available");
    return r;
}

Result<fs::path> accept_folder(const std::string& path, const fs::path& remembered_file) {
    KELVA_TRY_ASSIGN(fs::path root, kelva_assets::source::install_candidates(fs::path(path)));
    KELVA_TRY_ASSIGN(fs::path location, kelva_assets::source::validate_cache_dir(root, remembered_file));
    KELVA_TRY_ASSIGN(std::string document, encode_remembered(root));
    if (auto st = write_local_state_file(location, document); !st)
        return std::move(st).error().context(display(location) + ": saving game-files location");
    kelva_engine::log_info("kelva_app::native_install", "game files selected: {}", display(root));
    return root;
}

}  // namespace kelva_app::native_install

namespace kelva_app::launch {

Result<fs::path> resolve_install(const std::optional<fs::path>& install_option) {
    std::optional<fs::path> explicit_folder = install_option;
    if (!explicit_folder) {
        if (const char* v = std::getenv("SALTMERE_DIR")) explicit_folder = fs::path(v);
    }
    auto r = native_install::locate_install(explicit_folder, local_state_config_dir() / "install.json");
    if (r) kelva_engine::log_info("kelva_app::launch", "game files: {}", display(*r));
    else kelva_engine::log_warn("kelva_app::launch", "game files not found: {}", r.error().chained());
    return r;
}

}  // namespace kelva_app::launch
