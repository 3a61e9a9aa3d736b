#pragma once
// Red Book tracks of the CD image as WAVE images: at run time from the cue
// sheet beside the install, and during the export through the install index
// into the cache under music/.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"

namespace kelva_assets::disc {

// The format of every CD track: 44100 Hz, two channels, 16 bits.
inline constexpr std::uint32_t kCdSampleRate = 44100;
inline constexpr std::uint16_t kCdChannels = 2;
inline constexpr std::uint16_t kCdBits = 16;

// "game.ins" in the folder that holds `path`, when it is a regular file.
std::optional<std::filesystem::path> cue_sheet_beside(const std::filesystem::path& path);

// Reads the files on disk. Every failure reads "{cue} track {n}: {why}". The
// sheet's FILE name must be a plain name in the sheet's own folder.
kelva_base::Result<std::vector<std::uint8_t>> read_cue_track_wav(const std::filesystem::path& cue_path,
                                                                 std::uint32_t track);

// The track numbered by the stem of `output_path` ("music/07.wav"), read
// through the index ("disc/game.ins" and the image it names) and written to
// `output_path` through `writer`.
kelva_base::Status read_music_track(const source::OriginalSource& index, std::string_view output_path,
                                    source::ExportOutput& writer);

}  // namespace kelva_assets::disc
