#pragma once
// Reader of the game's dialogue files: subtitle texts and voice recordings
// under four-byte labels, with an index table and a footer at the end.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::ykd {

using Label = std::array<std::uint8_t, 4>;

struct YkdAudio {
    std::uint8_t type_id = 0;
    std::uint32_t sample_rate = 0;
    std::uint32_t loop_offset = 0;
    std::uint32_t loop_end = 0;
    std::uint32_t length = 0;
    std::uint8_t base_volume = 0;
    std::uint8_t loop_flag = 0;
    std::vector<std::uint8_t> pcm;
    bool operator==(const YkdAudio&) const = default;
};

struct YkdEntry {
    Label label{};
    std::string text;
    std::optional<YkdAudio> audio;
    bool operator==(const YkdEntry&) const = default;
};

struct YkdIndexEntry {
    Label label{};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool operator==(const YkdIndexEntry&) const = default;
};

struct YkdFile {
    std::vector<YkdEntry> entries;
    std::uint32_t entry_count = 0;
    bool operator==(const YkdFile&) const = default;
};

struct YkdFooter {
    std::uint32_t index_offset = 0;
    std::uint32_t entry_count = 0;
};

OlvexResult<YkdFile> parse_ykd(std::span<const std::uint8_t> bytes);
// Reads the last 12 bytes of the buffer (the whole file or just its tail).
OlvexResult<YkdFooter> parse_ykd_footer(std::span<const std::uint8_t> buffer);
// Reads `entry_count` records from `table_offset`; payloads are checked against `limit`.
OlvexResult<std::vector<YkdIndexEntry>> parse_ykd_index(std::span<const std::uint8_t> buffer,
                                                        std::uint64_t table_offset, std::uint32_t entry_count,
                                                        std::uint64_t limit);
OlvexResult<YkdEntry> parse_ykd_entry(const Label& label, std::span<const std::uint8_t> payload);

}  // namespace olvex::import::ykd
