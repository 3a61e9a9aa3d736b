#pragma once
// The read-only view of the game install that every export reads through.
// Exports never open install files by path: they name an entry of the index
// and the source reads it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kelva_assets::source {

using ByteBuffer = std::vector<std::uint8_t>;

// Whole reads stop here; larger files are read by range.
inline constexpr std::uint64_t kWholeReadLimit = 536870912;  // 512 MiB

// One install file: its "/"-separated name in the install's own letter case,
// where the index found it, and its size at indexing time.
struct SourceEntry {
    std::string name;
    std::string location;
    std::uint64_t size = 0;
    bool operator==(const SourceEntry&) const = default;
};

// A finding an export raises while it reads (a referenced asset, a skipped placement).
struct ExportDiagnostic {
    std::string category;
    std::string file;
    std::string field;
    std::string reason;
    std::uint64_t count = 0;
    bool operator==(const ExportDiagnostic&) const = default;
};

class OriginalSource {
public:
    virtual ~OriginalSource() = default;

    // The entries in index order; lookups take the first match.
    virtual const std::vector<SourceEntry>& index() const = 0;
    // The install itself has nobody to tell; export sources with callbacks do.
    virtual void report(ExportDiagnostic) const {}
    virtual void progress(std::uint32_t /*step*/, std::uint32_t /*total*/, std::string_view /*label*/) const {}

    // `length` bytes from `offset` of the entry matching `name` (A-Z folded).
    virtual kelva_base::Result<ByteBuffer> read_range(std::string_view name, std::uint64_t offset,
                                                      std::uint64_t length) const = 0;
    // The same range read into the caller's buffer (`out.size()` bytes), for
    // large reads that already have their final place.
    virtual kelva_base::Status read_range_into(std::string_view name, std::uint64_t offset,
                                               std::span<std::uint8_t> out) const;
    // The whole file, up to 512 MiB.
    virtual kelva_base::Result<ByteBuffer> read(std::string_view name) const;
    // The whole file as UTF-8 text, same limit.
    virtual kelva_base::Result<std::string> read_text(std::string_view name) const;
    // A digest that changes whenever the named file is replaced or touched,
    // without reading it; nothing when this source keeps no such digest.
    virtual std::optional<std::string> digest(std::string_view /*name*/) const { return std::nullopt; }

protected:
    // The shared first half of read_range: the entry, after the range check.
    kelva_base::Result<const SourceEntry*> entry_for_range(std::string_view name, std::uint64_t offset,
                                                           std::uint64_t length) const;
};

// The first entry whose name equals `name` with only A-Z folded.
const SourceEntry* find_entry(const std::vector<SourceEntry>& entries, std::string_view name);

// The first entry whose last path component ("/" or "\") equals the last
// component of `name`, A-Z folded. Never fails.
std::optional<std::string> find_by_file_name(const OriginalSource& source, std::string_view name);

// An install path in the game's own style ("\" or "/") resolved to the index's
// spelling: "invalid asset path {}" or "missing original file {}".
kelva_base::Result<std::string> normalize_separators(const OriginalSource& source, std::string_view path);

// Empty, a leading "/", "%", ":", "?", "\", an empty part, "." or ".." is
// refused with "invalid asset path {}".
kelva_base::Status validate_asset_path(std::string_view path);

// A host path the program made (below the cache) as a checked "/"-separated path.
kelva_base::Result<std::string> asset_path_from_generated(const std::filesystem::path& path);

kelva_base::Result<ByteBuffer> read_original(const OriginalSource& source, std::string_view path);
kelva_base::Result<std::string> read_original_text(const OriginalSource& source, std::string_view path);

// Bytes that are UTF-8 as text; anything else (or nothing) as nothing.
std::optional<std::string> text_from_bytes(const std::optional<ByteBuffer>& bytes);

// The model name of a file: the last component ("/" or "\"), cut before its
// last ".", with a-z upper-cased. "3DART\guard.3dc" gives "GUARD".
std::string file_stem(std::string_view path);

}  // namespace kelva_assets::source
