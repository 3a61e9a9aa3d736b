#pragma once
// Where exports write: paths relative to an output folder, checked as asset
// paths; every write goes through write_if_changed, so equal bytes leave the
// file (and its time) untouched and new bytes replace it atomically.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "assets/source/install_source.hpp"
#include "base/bytes.hpp"
#include "assets/source/original_source.hpp"

namespace kelva_assets::source {

// RGBA8, row-major; the first width * height * 4 bytes are the pixels.
struct RgbaPicture {
    std::span<const std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class ExportOutput {
public:
    virtual ~ExportOutput() = default;
    // Absent when the path is refused or the file cannot be read for any reason.
    virtual std::optional<ByteBuffer> read(std::string_view path) const = 0;
    // A regular file only; false on any error.
    virtual bool exists(std::string_view path) const = 0;
    // Deletes a regular file; anything else is left alone.
    virtual kelva_base::Status remove(std::string_view path) = 0;
    virtual kelva_base::Status write(std::string_view path, kelva_base::Bytes bytes) = 0;
    // Encodes a deterministic PNG and writes it.
    kelva_base::Status write_png(std::string_view path, const RgbaPicture& picture);
};

class CacheFolder final : public ExportOutput {
public:
    // Rooted at the cache folder after validate_cache_dir accepted it for this install.
    static kelva_base::Result<CacheFolder> open(const install::GameInstall& install, const std::filesystem::path& cache);

    const std::filesystem::path& root() const { return root_; }

    std::optional<ByteBuffer> read(std::string_view path) const override;
    bool exists(std::string_view path) const override;
    kelva_base::Status remove(std::string_view path) override;
    kelva_base::Status write(std::string_view path, kelva_base::Bytes bytes) override;

private:
    explicit CacheFolder(std::filesystem::path root) : root_(std::move(root)) {}
    kelva_base::Result<std::filesystem::path> resolve(std::string_view path) const;
    std::filesystem::path root_;
};

// Skips the write when the target already holds exactly `bytes`; otherwise
// creates the folder, writes "{target minus last extension}.tmp-{pid}-{n}"
// and renames it over the target. Failures carry "create {}", "write {}" or
// "replace {}" over the system's error.
kelva_base::Status write_if_changed(const std::filesystem::path& target, kelva_base::Bytes bytes);

// The temporary name write_if_changed uses for `target` with this suffix.
std::filesystem::path temporary_path_for(const std::filesystem::path& target, std::string_view suffix);

}  // namespace kelva_assets::source
