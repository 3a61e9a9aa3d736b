#include "assets/disc/cue_sheet.hpp"

#include <limits>
#include <vector>

#include "formats/import/ini_text.hpp"

using kelva_base::Error;
using kelva_base::Result;

namespace kelva_assets::disc {

namespace {

namespace t = olvex::import::ini_text;

struct Entry {
    std::uint32_t number = 0;
    bool audio = false;
    std::optional<std::uint64_t> first_index;
    std::optional<std::uint64_t> index_01;
};

// mm:ss:ff in frames; nothing when malformed, out of range, or when the
// byte offset of the frame count would not fit 64 bits.
std::optional<std::uint64_t> frames_of(std::string_view time) {
    std::uint64_t parts[3];
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = time.find(':', start);
        if (count == 3) return std::nullopt;
        auto value = t::parse_u64(time.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (!value) return std::nullopt;
        parts[count++] = *value;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (count != 3 || parts[1] > 59 || parts[2] > 74) return std::nullopt;
    constexpr std::uint64_t kMaxFrames = std::numeric_limits<std::uint64_t>::max() / kRawSectorSize;
    const std::uint64_t below_minute = parts[1] * 75 + parts[2];
    if (parts[0] > (kMaxFrames - below_minute) / 4500) return std::nullopt;
    return parts[0] * 4500 + below_minute;
}

}  // namespace

Result<CueTrackRange> parse_cue_sheet(std::string_view text, std::uint32_t track, bool want_audio) {
    std::optional<std::string> file;
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
        const std::string_view line = t::trim(text.substr(start, stop - start));
        start = stop + 1;
        const auto tokens = t::split_whitespace(line);
        if (!tokens.empty()) {
            const std::string command = t::ascii_lower(tokens[0]);
            if (command == "file") {
                const std::string_view rest = t::trim(line.substr(4));
                const std::size_t close = rest.empty() || rest[0] != '"' ? std::string_view::npos : rest.find('"', 1);
                if (close == std::string_view::npos)
                    return Error("cue FILE line without quoted name: " + std::string(line));
                if (!t::equals_ascii_nocase(t::trim(rest.substr(close + 1)), "binary") || file)
                    return Error("only cue sheets with one BINARY file are supported");
                file = std::string(rest.substr(1, close - 1));
            } else if (command == "track") {
                auto number = tokens.size() > 1 ? t::parse_u32(tokens[1]) : std::nullopt;
                if (!number) return Error("bad cue TRACK line: " + std::string(line));
                entries.push_back(Entry{*number, tokens.size() > 2 && t::equals_ascii_nocase(tokens[2], "audio"),
                                        std::nullopt, std::nullopt});
            } else if (command == "index") {
                auto frames = tokens.size() > 2 ? frames_of(tokens[2]) : std::nullopt;
                if (entries.empty() || !frames) return Error("bad cue INDEX line: " + std::string(line));
                Entry& last = entries.back();
                if (!last.first_index) last.first_index = frames;
                if (t::parse_u32(tokens[1]) == std::optional<std::uint32_t>(1)) last.index_01 = frames;
            }
        }
        if (lf == std::string_view::npos) break;
    }

    if (!file) return Error("cue sheet names no file");
    std::size_t at = 0;
    while (at < entries.size() && entries[at].number != track) ++at;
    if (at == entries.size()) return Error("CD has no track " + std::to_string(track));
    const Entry& entry = entries[at];
    if (entry.audio != want_audio)
        return Error("CD track " + std::to_string(track) + " is not " + (want_audio ? "audio" : "data"));
    if (!entry.index_01) return Error("CD track " + std::to_string(track) + " has no INDEX 01");
    CueTrackRange range{*file, *entry.index_01 * kRawSectorSize, std::nullopt};
    if (at + 1 < entries.size() && entries[at + 1].first_index)
        range.end = *entries[at + 1].first_index * kRawSectorSize;
    return range;
}

}  // namespace kelva_assets::disc
