#include "assets/source/install_index.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "assets/source/folder_walk.hpp"
#include "base/digest.hpp"
#include "base/files.hpp"
#include "formats/import/ini_text.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_assets::source {

namespace {

std::string key_of(const fs::path& relative) {
    std::string key = olvex::import::ini_text::utf8_lossy(relative.string());
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

Status walk(const fs::path& root, std::map<std::string, fs::path>& files) {
    std::optional<Error> failed;
    KELVA_TRY(walk_regular_files(root, WalkErrors::Fail, [&](const fs::path& file) {
        fs::path relative = file.lexically_relative(root);
        if (relative.empty()) {
            if (!failed) failed = Error(file.string() + ": no path relative to the install");
            return;
        }
        files[key_of(relative)] = file;
    }));
    if (failed) return *failed;
    return {};
}

bool regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(path, ec));  // follows links
}

void add_extra_files(const fs::path& root, std::map<std::string, fs::path>& files) {
    if (!root.has_relative_path()) return;  // the file-system root has no parent
    const fs::path store = root.parent_path();
    for (const char* name : {"game.gog", "game.ins"})
        if (regular_file(store / name)) files[std::string("disc/") + name] = store / name;
    for (const fs::path& overlay : {root / "glide2x_emu.ovl", store / "DOSBOX" / "glide2x_emu.ovl"}) {
        if (regular_file(overlay)) {
            files["splash/glide2x_emu.ovl"] = overlay;
            break;
        }
    }
    auto listed = sorted_listing(store / "DOSBOX");
    if (!listed) return;
    for (const auto& entry : *listed) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 12 && olvex::import::ini_text::equals_ascii_nocase(name, "3DfxSpl2.dll") &&
            regular_file(entry.path())) {
            files["splash/3DfxSpl2.dll"] = entry.path();
            break;
        }
    }
}

Result<struct stat> metadata(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path_error(path, std::error_code(errno, std::generic_category()));
    return st;
}

Result<InstallEntry> entry_for(const std::string& key, const fs::path& path) {
    KELVA_TRY_ASSIGN(struct stat first, metadata(path));
    if (first.st_mtim.tv_sec < 0) return Error(path.string() + ": modification time before 1970");
    unsigned __int128 nanos = static_cast<unsigned __int128>(first.st_mtim.tv_sec) * 1000000000u +
                              static_cast<unsigned __int128>(first.st_mtim.tv_nsec);
    std::uint8_t fed[24];
    const auto size = static_cast<std::uint64_t>(first.st_size);
    for (int i = 0; i < 8; ++i) fed[i] = static_cast<std::uint8_t>(size >> (8 * i));
    for (int i = 0; i < 16; ++i) fed[8 + i] = static_cast<std::uint8_t>(nanos >> (8 * i));
    // The size is read again: a file that changed in between keeps the later length.
    KELVA_TRY_ASSIGN(struct stat second, metadata(path));
    return InstallEntry{key, kelva_base::blake3_hex(kelva_base::Bytes(fed, sizeof fed)),
                        static_cast<std::uint64_t>(second.st_size)};
}

}  // namespace

Result<InstallIndex> index_install(const install::GameInstall& install) {
    InstallIndex index;
    KELVA_TRY(walk(install.root, index.files_));
    add_extra_files(install.root, index.files_);
    for (const auto& [key, path] : index.files_) {
        KELVA_TRY_ASSIGN(InstallEntry entry, entry_for(key, path));
        index.sources_.push_back(SourceEntry{key, path.string(), entry.size});
        index.entries_.push_back(std::move(entry));
    }
    return index;
}

Result<ByteBuffer> InstallIndex::read_range(std::string_view name, std::uint64_t offset, std::uint64_t length) const {
    // Checked before the buffer exists: the length comes from the caller.
    KELVA_TRY(entry_for_range(name, offset, length));
    ByteBuffer bytes(static_cast<std::size_t>(length));
    KELVA_TRY(read_range_into(name, offset, bytes));
    return bytes;
}

Status InstallIndex::read_range_into(std::string_view name, std::uint64_t offset, std::span<std::uint8_t> out) const {
    KELVA_TRY_ASSIGN(const SourceEntry* entry, entry_for_range(name, offset, out.size()));
    auto path = files_.find(entry->name);
    if (path == files_.end()) return Error("original source disappeared");
    return kelva_base::read_file_range(path->second, offset, out);
}

std::optional<std::string> InstallIndex::digest(std::string_view name) const {
    const SourceEntry* entry = find_entry(sources_, name);
    if (!entry) return std::nullopt;
    // sources_ and entries_ are built side by side in the same order.
    return entries_[static_cast<std::size_t>(entry - sources_.data())].digest;
}

}  // namespace kelva_assets::source
