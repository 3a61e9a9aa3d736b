#pragma once
// The records of the sound cache: one effect of the bank, the surface sound
// table, and one dialogue line with its voice.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/import/surface_ini.hpp"

namespace kelva_assets::sound {

struct SoundEffect {
    std::uint8_t repetitions = 1;  // 0 loops until stopped
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 1;
    std::uint16_t bits_per_sample = 8;
    std::uint8_t base_volume = 0;
    bool operator==(const SoundEffect&) const = default;
};

// The stored repeat byte as a play count: 255 loops (0), 0 plays once (1).
std::uint8_t repetitions_from_byte(std::uint8_t stored);

inline constexpr std::size_t kSurfaceRows = 12;
inline constexpr std::size_t kSurfaceRowLength = 256;

using SurfaceRow = std::vector<std::uint16_t>;

// Exactly 12 rows of 256 sound numbers; only validate_surface_sounds makes one.
class SurfaceSounds {
public:
    SurfaceSounds() = default;
    const std::vector<SurfaceRow>& rows() const { return rows_; }
    bool operator==(const SurfaceSounds&) const = default;

private:
    friend kelva_base::Result<SurfaceSounds> validate_surface_sounds(std::vector<SurfaceRow> rows);
    std::vector<SurfaceRow> rows_;
};

kelva_base::Result<SurfaceSounds> validate_surface_sounds(std::vector<SurfaceRow> rows);

// Rows [first, end) of the parsed table; a row past the last fails.
kelva_base::Result<std::vector<SurfaceRow>> surface_rows(const olvex::import::surface_ini::SurfaceIni& table,
                                                         std::size_t first, std::size_t end);

kelva_base::Result<SurfaceSounds> surface_sounds_from_ini(std::string_view text);

struct DialogueVoice {
    std::string audio;  // "dialogue/{label}.wav"
    std::uint8_t base_volume = 0;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 1;
    std::uint16_t bits_per_sample = 8;
    std::int8_t loop_flag = 0;
    std::uint32_t loop_offset = 0;
    std::uint32_t loop_end = 0;
    std::int32_t lifetime = 0;
    bool operator==(const DialogueVoice&) const = default;
};

inline constexpr std::uint32_t kDialogueVersion = 1;

struct DialogueEntry {
    std::uint32_t version = kDialogueVersion;
    std::array<std::uint8_t, 4> label{};
    std::string text;
    std::int32_t text_lifetime = 0;
    std::optional<DialogueVoice> voice;
    bool operator==(const DialogueEntry&) const = default;
};

// Channels and bits of the game's sample-format codes 0..3 (8/16-bit, mono/stereo).
constexpr std::uint16_t format_channels(std::uint8_t code) { return code < 2 ? 1 : 2; }
constexpr std::uint16_t format_bits(std::uint8_t code) { return code % 4 == 0 || code % 4 == 2 ? 8 : 16; }
constexpr std::uint32_t format_frame_bytes(std::uint8_t code) {
    return static_cast<std::uint32_t>(format_channels(code)) * (format_bits(code) / 8u);
}

}  // namespace kelva_assets::sound
