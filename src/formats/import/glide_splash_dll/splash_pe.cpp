#include "formats/import/glide_splash_dll/splash_pe.hpp"

#include <cstring>
#include <unordered_map>

#include "base/bytes.hpp"

namespace olvex::import::glide_splash_dll {

namespace {

using kelva_base::load_u16le;
using kelva_base::load_u32le;

constexpr std::uint32_t kHighBit = 0x80000000u;

OlvexResult<Bytes> slice_at(Bytes bytes, std::uint64_t offset, std::uint64_t n) {
    if (offset > UINT64_MAX - n) return splash_error("range overflow");
    if (!kelva_base::fits(bytes, offset, n)) return splash_error("truncated data");
    return bytes.subspan(offset, n);
}

OlvexResult<std::uint16_t> read_u16_at(Bytes bytes, std::uint64_t offset) {
    KELVA_TRY_ASSIGN(const Bytes s, slice_at(bytes, offset, 2));
    return load_u16le(s.data());
}

bool is_anim_name(Bytes resources, std::uint32_t name_offset, OlvexError& error, bool& failed) {
    auto length = read_u16_at(resources, name_offset);
    if (!length) {
        error = std::move(length).error();
        failed = true;
        return false;
    }
    auto text = slice_at(resources, std::uint64_t(name_offset) + 2, 2ull * *length);
    if (!text) {
        error = std::move(text).error();
        failed = true;
        return false;
    }
    static constexpr std::uint8_t anim[8] = {'A', 0, 'N', 0, 'I', 0, 'M', 0};
    return *length == 4 && std::memcmp(text->data(), anim, 8) == 0;
}

}  // namespace

OlvexResult<std::uint32_t> pe_read_u32_at(Bytes bytes, std::uint64_t offset) {
    KELVA_TRY_ASSIGN(const Bytes s, slice_at(bytes, offset, 4));
    return load_u32le(s.data());
}

OlvexResult<std::uint64_t> pe_rva_to_offset(const PeSections& sections, std::uint32_t rva, std::uint32_t size) {
    for (std::uint32_t i = 0; i < sections.count; ++i) {
        auto header = slice_at(sections.file, sections.table_offset + 40ull * i, 40);
        if (!header) return std::move(header).error();
        const std::uint32_t va = load_u32le(header->data() + 12);
        const std::uint32_t raw_size = load_u32le(header->data() + 16);
        const std::uint32_t raw_pointer = load_u32le(header->data() + 20);
        if (rva < va || std::uint64_t(rva - va) + size > raw_size) continue;
        const std::uint64_t offset = std::uint64_t(raw_pointer) + (rva - va);
        if (offset + size > sections.file.size()) return splash_error("truncated data");
        return offset;
    }
    return splash_error("resource RVA is outside initialized sections");
}

OlvexResult<std::vector<PeDirectoryEntry>> pe_resource_directory(Bytes resources, std::uint64_t offset) {
    auto head = slice_at(resources, offset, 16);
    if (!head) return std::move(head).error();
    const std::uint64_t entries = std::uint64_t(load_u16le(head->data() + 12)) + load_u16le(head->data() + 14);
    auto list = slice_at(resources, offset + 16, 8 * entries);
    if (!list) return std::move(list).error();
    std::vector<PeDirectoryEntry> out;
    out.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i)
        out.push_back({load_u32le(list->data() + 8 * i), load_u32le(list->data() + 8 * i + 4)});
    return out;
}

OlvexResult<SplashAnimation> parse_glide_splash_dll(Bytes bytes) {
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z') return splash_error("missing DOS header");
    if (bytes.size() < 64) return splash_error("truncated data");
    const std::uint64_t pe = load_u32le(bytes.data() + 60);
    if (pe + 4 > bytes.size() || std::memcmp(bytes.data() + pe, "PE\0\0", 4) != 0)
        return splash_error("missing PE header");
    if (pe + 26 > bytes.size()) return splash_error("unsupported PE optional header");
    const std::uint16_t section_count = load_u16le(bytes.data() + pe + 6);
    const std::uint16_t optional_size = load_u16le(bytes.data() + pe + 20);
    const std::uint64_t optional = pe + 24;
    if (optional_size < 120 || load_u16le(bytes.data() + optional) != 0x10B)
        return splash_error("unsupported PE optional header");
    KELVA_TRY_ASSIGN(auto resource_rva, pe_read_u32_at(bytes, optional + 112));
    KELVA_TRY_ASSIGN(auto resource_size, pe_read_u32_at(bytes, optional + 116));
    const PeSections sections{bytes, optional + optional_size, section_count};
    KELVA_TRY_ASSIGN(auto resource_offset, pe_rva_to_offset(sections, resource_rva, resource_size));
    const Bytes resources = bytes.subspan(resource_offset, resource_size);

    std::vector<Bytes> found;
    // Entries may share a subdirectory. Walking one again finds the same resources
    // (and no error, or the first walk would have stopped), so each is walked once:
    // otherwise a small crafted file could make the walk quadratic in its size.
    std::unordered_map<std::uint32_t, std::size_t> walked_names, walked_languages;
    // Directories that overlap one another can still list the same bytes again and
    // again; a tree whose entries do not overlap has at most one per 8 bytes.
    std::uint64_t entries_left = resources.size() / 8;
    auto directory = [&](std::uint64_t offset) -> OlvexResult<std::vector<PeDirectoryEntry>> {
        auto entries = pe_resource_directory(resources, offset);
        if (!entries) return entries;
        if (entries->size() > entries_left) return splash_error("unexpected resource nesting");
        entries_left -= entries->size();
        return entries;
    };
    KELVA_TRY_ASSIGN(auto root, directory(0));
    for (const PeDirectoryEntry& type : root) {
        if (!(type.name_or_id & kHighBit)) continue;
        OlvexError name_error = splash_error("truncated data");
        bool failed = false;
        const bool anim = is_anim_name(resources, type.name_or_id & ~kHighBit, name_error, failed);
        if (failed) return name_error;
        if (!anim) continue;
        if (!(type.offset & kHighBit)) return splash_error("ANIM is not a resource directory");
        const std::uint32_t names_at = type.offset & ~kHighBit;
        if (auto seen = walked_names.find(names_at); seen != walked_names.end()) {
            if (seen->second != 0) return splash_error("missing or ambiguous ANIM/101 resource");
            continue;
        }
        const std::size_t found_before_names = found.size();
        KELVA_TRY_ASSIGN(auto names, directory(names_at));
        for (const PeDirectoryEntry& name : names) {
            if (name.name_or_id != 101) continue;
            if (!(name.offset & kHighBit)) return splash_error("ANIM/101 has no language directory");
            const std::uint32_t languages_at = name.offset & ~kHighBit;
            if (auto seen = walked_languages.find(languages_at); seen != walked_languages.end()) {
                if (seen->second != 0) return splash_error("missing or ambiguous ANIM/101 resource");
                continue;
            }
            const std::size_t found_before_languages = found.size();
            KELVA_TRY_ASSIGN(auto languages, directory(languages_at));
            for (const PeDirectoryEntry& language : languages) {
                if (language.offset & kHighBit) return splash_error("unexpected resource nesting");
                KELVA_TRY_ASSIGN(auto data_rva, pe_read_u32_at(resources, language.offset));
                KELVA_TRY_ASSIGN(auto data_size, pe_read_u32_at(resources, std::uint64_t(language.offset) + 4));
                KELVA_TRY_ASSIGN(auto data_offset, pe_rva_to_offset(sections, data_rva, data_size));
                found.push_back(bytes.subspan(data_offset, data_size));
                // A second one already decides the outcome; a crafted file could
                // otherwise repeat the same directories without bound.
                if (found.size() > 1) return splash_error("missing or ambiguous ANIM/101 resource");
            }
            walked_languages.emplace(languages_at, found.size() - found_before_languages);
        }
        walked_names.emplace(names_at, found.size() - found_before_names);
    }
    if (found.size() != 1) return splash_error("missing or ambiguous ANIM/101 resource");
    return parse_splash_animation(found.front());
}

}  // namespace olvex::import::glide_splash_dll
