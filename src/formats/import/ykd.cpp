#include "formats/import/ykd.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::ykd {

using kelva_base::load_u16le;
using kelva_base::load_u32le;
using namespace olvex::import::media;

namespace {
std::string label_text(const Label& label) { return utf8_lossy(label); }
std::string entry_prefix(const Label& label) { return "entry '" + label_text(label) + "': "; }

// Index records may point at one payload many times over. The whole-file read
// copies every payload it decodes, so their sum is bounded by the file's own
// size plus this slack for shared lines.
constexpr std::uint64_t kSharedPayloadSlack = 67108864;
}  // namespace

OlvexResult<YkdFooter> parse_ykd_footer(std::span<const std::uint8_t> buffer) {
    if (buffer.size() <= 11) return OlvexError::parse("YKD file too small for footer");
    const std::size_t at = buffer.size() - 12;
    if (!tag_is(buffer, at, "RNAV"))
        return OlvexError::parse("YKD footer tag mismatch: expected RNAV, got " +
                                 quoted(utf8_lossy(buffer.subspan(at, 4))));
    return YkdFooter{load_u32le(&buffer[at + 4]), load_u32le(&buffer[at + 8])};
}

OlvexResult<std::vector<YkdIndexEntry>> parse_ykd_index(std::span<const std::uint8_t> buffer,
                                                        std::uint64_t table_offset, std::uint32_t entry_count,
                                                        std::uint64_t limit) {
    const std::uint64_t need = table_offset + 12ull * entry_count;
    if (table_offset > buffer.size() || need > buffer.size())
        return OlvexError::parse("YKD index table extends beyond file (need " + std::to_string(need) +
                                 " bytes, have " + std::to_string(buffer.size()) + ")");
    std::vector<YkdIndexEntry> out;
    out.reserve(entry_count);  // bounded: the table lies inside the buffer
    for (std::uint32_t i = 0; i < entry_count; ++i) {
        const std::uint8_t* r = &buffer[table_offset + 12ull * i];
        YkdIndexEntry e;
        std::copy(r, r + 4, e.label.begin());
        e.offset = load_u32le(r + 4);
        e.length = load_u32le(r + 8);
        const std::uint64_t end = std::uint64_t(e.offset) + e.length;
        if (end > limit)
            return OlvexError::parse("index " + std::to_string(i) + " (tag '" + label_text(e.label) +
                                     "'): payload extends beyond file (" + std::to_string(end) + " > " +
                                     std::to_string(limit) + ")");
        out.push_back(e);
    }
    return out;
}

OlvexResult<YkdEntry> parse_ykd_entry(const Label& label, std::span<const std::uint8_t> payload) {
    const std::size_t p = payload.size();
    if (p <= 5)
        return OlvexError::parse(entry_prefix(label) + "payload too small (" + std::to_string(p) + " < 6)");
    const std::uint8_t subtype = payload[1];
    const std::size_t t = load_u16le(&payload[2]);
    if (6 + t > p)
        return OlvexError::parse(entry_prefix(label) + "string extends beyond payload (" + std::to_string(6 + t) +
                                 " > " + std::to_string(p) + ")");
    YkdEntry entry;
    entry.label = label;
    entry.text = utf8_lossy(payload.subspan(6, t));
    if (subtype == 0) return entry;
    if (subtype != 1)
        return OlvexError::parse(entry_prefix(label) + "unknown subtype " + std::to_string(subtype));
    const std::size_t a = 6 + t;
    if (a + 33 > p)
        return OlvexError::parse(entry_prefix(label) + "not enough bytes for audio header at offset " +
                                 std::to_string(a));
    const std::uint8_t* h = &payload[a];
    const std::uint32_t type_id = load_u32le(h);
    if (type_id >= 4) return OlvexError::parse("audio header: unknown type_id " + std::to_string(type_id));
    YkdAudio audio;
    audio.type_id = std::uint8_t(type_id);
    audio.sample_rate = load_u32le(h + 8);
    audio.base_volume = h[12];
    audio.loop_flag = h[13];
    audio.loop_offset = load_u32le(h + 14);
    audio.loop_end = load_u32le(h + 18);
    audio.length = load_u32le(h + 22);
    const std::uint64_t end = std::uint64_t(a) + 33 + audio.length;
    if (end > p)
        return OlvexError::parse(entry_prefix(label) + "PCM data extends beyond payload (" + std::to_string(end) +
                                 " > " + std::to_string(p) + ")");
    const auto pcm = payload.subspan(a + 33, audio.length);
    audio.pcm.assign(pcm.begin(), pcm.end());
    entry.audio = std::move(audio);
    return entry;
}

OlvexResult<YkdFile> parse_ykd(std::span<const std::uint8_t> bytes) {
    auto footer = parse_ykd_footer(bytes);
    if (!footer) return std::move(footer).error();
    auto index = parse_ykd_index(bytes, footer->index_offset, footer->entry_count, bytes.size());
    if (!index) return std::move(index).error();
    YkdFile file;
    file.entry_count = footer->entry_count;
    std::uint64_t total = 0;
    for (const auto& rec : *index) total += rec.length;
    const std::uint64_t budget = std::uint64_t(bytes.size()) + kSharedPayloadSlack;
    if (total > budget)
        return OlvexError::parse("YKD index payloads total " + std::to_string(total) + " bytes, more than " +
                                 std::to_string(budget) + " can be decoded");
    file.entries.reserve(index->size());
    for (std::size_t i = 0; i < index->size(); ++i) {
        const auto& rec = (*index)[i];
        auto entry = parse_ykd_entry(rec.label, bytes.subspan(rec.offset, rec.length));
        if (!entry)
            return OlvexError::parse("index " + std::to_string(i) + " (tag '" + label_text(rec.label) +
                                     "'): " + entry.error().display());
        file.entries.push_back(std::move(entry).value());
    }
    return file;
}

}  // namespace olvex::import::ykd
