#include "game/local_files.hpp"

#include "assets/source/install_source.hpp"
#include "base/files.hpp"

#include <string>
#include <system_error>

namespace kelva_game::local_files {

namespace fs = std::filesystem;
using kelva_base::Error;

namespace {

// Files larger than this are not ours; refuse before allocating.
constexpr std::size_t kMaxFileSize = 64u << 20;

}  // namespace

kelva_base::Result<std::optional<std::vector<std::uint8_t>>> read_file(const fs::path& path) {
    auto text = kelva_base::read_file_if_exists(path, kMaxFileSize);
    if (!text) return std::move(text).error().context("reading " + path.string());
    if (!*text) return std::optional<std::vector<std::uint8_t>>();
    return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>((*text)->begin(), (*text)->end()));
}

kelva_base::Status write_file_atomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const std::string context = "writing " + path.string();
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec) return Error(ec.message()).context(context);
    auto written = kelva_base::replace_file_atomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) return std::move(written).error().context(context);
    return {};
}

bool valid_utf8(std::string_view text) { return kelva_base::valid_utf8(text); }

kelva_base::Result<fs::path> check_outside_install(const fs::path& install_root, const fs::path& folder) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(install_root, ec);
    if (ec) return Error(ec.message());
    return kelva_assets::source::validate_cache_dir(root, folder);
}

}  // namespace kelva_game::local_files
