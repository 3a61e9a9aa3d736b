#include "assets/source/cache_output.hpp"

#include <cstring>
#include <system_error>

#include "base/files.hpp"
#include "formats/gltf/texture_png.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_assets::source {

Status ExportOutput::write_png(std::string_view path, const RgbaPicture& picture) {
    const std::uint64_t row = std::uint64_t(picture.width) * 4;
    if (picture.height != 0 && row > UINT64_MAX / picture.height) return Error("PNG picture size overflows");
    const std::uint64_t count = row * picture.height;
    if (picture.pixels.size() < count) return Error("PNG picture holds fewer bytes than its size needs");
    auto png = olvex::gltf::texture_cache::encode_png(picture.width, picture.height,
                                                      picture.pixels.first(static_cast<std::size_t>(count)), false);
    if (!png) return Error("PNG encoding failed for a " + std::to_string(picture.width) + "x" +
                           std::to_string(picture.height) + " picture");
    return write(path, *png);
}

Result<CacheFolder> CacheFolder::open(const install::GameInstall& install, const fs::path& cache) {
    KELVA_TRY_ASSIGN(fs::path root, validate_cache_dir(install.root, cache));
    return CacheFolder(std::move(root));
}

Result<fs::path> CacheFolder::resolve(std::string_view path) const {
    KELVA_TRY_ASSIGN(std::string checked, asset_path_from_generated(fs::path(path)));
    return root_ / checked;
}

std::optional<ByteBuffer> CacheFolder::read(std::string_view path) const {
    auto full = resolve(path);
    if (!full) return std::nullopt;
    auto bytes = kelva_base::read_file_if_exists(*full);
    if (!bytes || !*bytes) return std::nullopt;
    return ByteBuffer((*bytes)->begin(), (*bytes)->end());
}

bool CacheFolder::exists(std::string_view path) const {
    auto full = resolve(path);
    if (!full) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::status(*full, ec));
}

Status CacheFolder::remove(std::string_view path) {
    KELVA_TRY_ASSIGN(fs::path full, resolve(path));
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(full, ec))) return {};
    if (!fs::remove(full, ec) && ec) return Error(ec.message()).context("remove " + full.string());
    return {};
}

Status CacheFolder::write(std::string_view path, kelva_base::Bytes bytes) {
    KELVA_TRY_ASSIGN(fs::path full, resolve(path));
    return write_if_changed(full, bytes);
}

fs::path temporary_path_for(const fs::path& target, std::string_view suffix) {
    fs::path temp = target;
    temp.replace_extension(fs::path(std::string(suffix)));
    return temp;
}

Status write_if_changed(const fs::path& target, kelva_base::Bytes bytes) {
    // Reading at most one byte more than the new content is enough to tell.
    auto current = kelva_base::read_file_if_exists(target, bytes.size());
    if (current && *current && (*current)->size() == bytes.size() &&
        (bytes.empty() || std::memcmp((*current)->data(), bytes.data(), bytes.size()) == 0))
        return {};
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Error(ec.message()).context("create " + folder.string());
    const fs::path temp = temporary_path_for(target, kelva_base::unique_temp_suffix());
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto s = kelva_base::write_new_file(temp, view); !s) return std::move(s).error().context("write " + temp.string());
    if (auto s = kelva_base::rename_over(temp, target); !s)
        return std::move(s).error().context("replace " + target.string());
    return {};
}

}  // namespace kelva_assets::source
