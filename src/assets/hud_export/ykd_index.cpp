#include "assets/hud_export/ykd_index.hpp"

#include <string>
#include <system_error>

namespace kelva_assets::hud_export {

namespace ykd = olvex::import::ykd;
using olvex::OlvexError;
using olvex::OlvexResult;

namespace {

constexpr std::uint64_t kFooterSize = 12;
constexpr std::uint64_t kIndexRecordSize = 12;

OlvexError io_error(const kelva_base::Error& error) {
    return OlvexError::io(std::make_error_code(std::errc::io_error), error.message());
}

// The buffer is sized by the caller from a length already checked against the file.
OlvexResult<std::vector<std::uint8_t>> read_at(source::OriginalRangeReader& reader, std::uint64_t offset,
                                               std::uint64_t length) {
    reader.set_position(offset);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0);
    if (auto done = reader.read_exact(bytes); !done) return io_error(done.error());
    return bytes;
}

}  // namespace

OlvexResult<std::vector<YkdIndexEntry>> read_ykd_index(source::OriginalRangeReader& reader) {
    const std::uint64_t end = reader.size();
    reader.set_position(end);
    if (end < kFooterSize) return OlvexError::parse("YKD file too small for footer");
    auto tail = read_at(reader, end - kFooterSize, kFooterSize);
    if (!tail) return std::move(tail).error();
    auto footer = ykd::parse_ykd_footer(*tail);
    if (!footer) return std::move(footer).error();
    // 64-bit: a 32-bit offset plus 12 x a 32-bit count cannot wrap here.
    const std::uint64_t table_end = std::uint64_t(footer->index_offset) + kIndexRecordSize * footer->entry_count;
    if (end - kFooterSize < table_end) return OlvexError::parse("YKD index table extends beyond data region");
    auto table = read_at(reader, footer->index_offset, kIndexRecordSize * footer->entry_count);
    if (!table) return std::move(table).error();
    return ykd::parse_ykd_index(*table, 0, footer->entry_count, end);
}

OlvexResult<ykd::YkdEntry> read_ykd_member(const std::vector<YkdIndexEntry>& entries, source::OriginalRangeReader& reader,
                                           std::size_t index) {
    if (index >= entries.size()) return OlvexError::parse("YKD index " + std::to_string(index) + ": member missing");
    const YkdIndexEntry& entry = entries[index];
    if (std::uint64_t(entry.offset) + entry.length > reader.size())
        return OlvexError::parse("YKD index " + std::to_string(index) + ": payload extends beyond file");
    auto payload = read_at(reader, entry.offset, entry.length);
    if (!payload) return std::move(payload).error();
    auto member = ykd::parse_ykd_entry(entry.label, *payload);
    if (!member) return OlvexError::parse("YKD index " + std::to_string(index) + ": " + member.error().message());
    return member;
}

}  // namespace kelva_assets::hud_export
