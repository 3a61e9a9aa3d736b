#include "assets/source/original_source.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "formats/import/ini_text.hpp"

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
using olvex::import::ini_text::equals_ascii_nocase;

namespace kelva_assets::source {

namespace {

Error invalid_path(std::string_view path) { return Error("invalid asset path " + std::string(path)); }

std::string_view last_component(std::string_view path) {
    auto sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

}  // namespace

const SourceEntry* find_entry(const std::vector<SourceEntry>& entries, std::string_view name) {
    for (const auto& e : entries)
        if (equals_ascii_nocase(e.name, name)) return &e;
    return nullptr;
}

Result<const SourceEntry*> OriginalSource::entry_for_range(std::string_view name, std::uint64_t offset,
                                                           std::uint64_t length) const {
    const SourceEntry* entry = find_entry(index(), name);
    if (!entry) return Error("unknown original file " + std::string(name));
    if (offset > entry->size || length > entry->size - offset)
        return Error(std::string(name) + ": range outside original file");
    return entry;
}

Status OriginalSource::read_range_into(std::string_view name, std::uint64_t offset, std::span<std::uint8_t> out) const {
    KELVA_TRY_ASSIGN(ByteBuffer bytes, read_range(name, offset, out.size()));
    if (bytes.size() != out.size()) return Error("truncated original-file range");
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return {};
}

Result<ByteBuffer> OriginalSource::read(std::string_view name) const {
    const SourceEntry* entry = find_entry(index(), name);
    if (!entry) return Error("missing original file " + std::string(name));
    if (entry->size > kWholeReadLimit)
        return Error(std::string(name) + ": file exceeds the 512 MiB decoding limit; use range access");
    return read_range(entry->name, 0, entry->size);
}

Result<std::string> OriginalSource::read_text(std::string_view name) const {
    KELVA_TRY_ASSIGN(ByteBuffer bytes, read(name));
    std::string text(bytes.begin(), bytes.end());
    if (!kelva_base::valid_utf8(text))
        return Error("invalid UTF-8").context(std::string(name) + ": invalid text encoding");
    return text;
}

std::optional<std::string> find_by_file_name(const OriginalSource& source, std::string_view name) {
    std::string_view wanted = last_component(name);
    for (const auto& e : source.index())
        if (equals_ascii_nocase(last_component(e.name), wanted)) return e.name;
    return std::nullopt;
}

Status validate_asset_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return invalid_path(path);
    if (path.find_first_of("%:?\\") != std::string_view::npos) return invalid_path(path);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find('/', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..") return invalid_path(path);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return {};
}

Result<std::string> normalize_separators(const OriginalSource& source, std::string_view path) {
    std::string normal(path);
    for (char& c : normal)
        if (c == '\\') c = '/';
    KELVA_TRY(validate_asset_path(normal));
    if (normal.find('#') != std::string::npos) return invalid_path(normal);
    if (const SourceEntry* e = find_entry(source.index(), normal)) return e->name;
    return Error("missing original file " + normal);
}

Result<std::string> asset_path_from_generated(const std::filesystem::path& path) {
    std::string text = path.string();
    if (!kelva_base::valid_utf8(text)) return Error("generated path is not UTF-8");
    for (char& c : text)
        if (c == '\\') c = '/';
    KELVA_TRY(validate_asset_path(text));
    if (text.find('#') != std::string::npos) return invalid_path(text);
    return text;
}

Result<ByteBuffer> read_original(const OriginalSource& source, std::string_view path) {
    KELVA_TRY_ASSIGN(std::string name, normalize_separators(source, path));
    return source.read(name);
}

Result<std::string> read_original_text(const OriginalSource& source, std::string_view path) {
    KELVA_TRY_ASSIGN(std::string name, normalize_separators(source, path));
    return source.read_text(name);
}

std::optional<std::string> text_from_bytes(const std::optional<ByteBuffer>& bytes) {
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (!kelva_base::valid_utf8(text)) return std::nullopt;
    return text;
}

std::string file_stem(std::string_view path) {
    std::string_view name = last_component(path);
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return olvex::import::ini_text::ascii_upper(name);
}

}  // namespace kelva_assets::source
