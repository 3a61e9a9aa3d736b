#include "app/native_install.hpp"

#include <cstdlib>

#include <fmt/core.h>

#include "app/install_source.hpp"
#include "app/local_state.hpp"
#include "app/logging.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;

namespace kelva_app::native_install {

namespace {

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 0x2) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

Result<std::string> encode_remembered(const fs::path& root) {
    const std::string& text = root.native();
    if (!valid_utf8(text)) return Error("path contains invalid UTF-8 characters");
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case 0x08: out += "\\b"; break;
            case 0x09: out += "\\t"; break;
            case 0x0A: out += "\\n"; break;
            case 0x0C: out += "\\f"; break;
            case 0x0D: out += "\\r"; break;
            default:
                if (c < 0x20) out += fmt::format("\\u{:04x}", c);
                else out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

Result<std::optional<fs::path>> read_remembered_folder(const fs::path& file) {
    auto bytes = read_local_state_file(file);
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
    log_info("kelva_app::native_install", "game files selected: {}", display(root));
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
    if (r) log_info("kelva_app::launch", "game files: {}", display(*r));
    else log_warn("kelva_app::launch", "game files not found: {}", r.error().chained());
    return r;
}

}  // namespace kelva_app::launch
