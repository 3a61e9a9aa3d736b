#pragma once
// The install index: every regular file below the install under a stable key,
// with its size and a digest of size and modification time, plus the disc
// image, its cue sheet and the emulator's splash files from the folder above.
// Built from directory listings and metadata only; never reads file contents.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/source/install_source.hpp"
#include "assets/source/original_source.hpp"

namespace kelva_assets::source {

struct InstallEntry {
    std::string key;     // "/"-separated path below the root, or a fixed name for the extra files
    std::string digest;  // BLAKE3 of (size u64 LE, mtime ns u128 LE), 64 lowercase hex digits
    std::uint64_t size = 0;
    bool operator==(const InstallEntry&) const = default;
};

class InstallIndex final : public OriginalSource {
public:
    InstallIndex() = default;

    // Ascending by key bytes.
    const std::vector<InstallEntry>& entries() const { return entries_; }
    const std::map<std::string, std::filesystem::path>& files() const { return files_; }

    const std::vector<SourceEntry>& index() const override { return sources_; }
    kelva_base::Result<ByteBuffer> read_range(std::string_view name, std::uint64_t offset,
                                              std::uint64_t length) const override;
    kelva_base::Status read_range_into(std::string_view name, std::uint64_t offset,
                                       std::span<std::uint8_t> out) const override;
    // The entry's digest of size and modification time.
    std::optional<std::string> digest(std::string_view name) const override;

    bool operator==(const InstallIndex& other) const { return entries_ == other.entries_ && files_ == other.files_; }

private:
    friend kelva_base::Result<InstallIndex> index_install(const install::GameInstall& install);
    std::vector<InstallEntry> entries_;
    std::map<std::string, std::filesystem::path> files_;
    std::vector<SourceEntry> sources_;
};

kelva_base::Result<InstallIndex> index_install(const install::GameInstall& install);

}  // namespace kelva_assets::source
