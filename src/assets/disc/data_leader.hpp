#pragma once
// CD-audio reads that start inside the neighbouring data track, and the text
// of a track extraction failure.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kelva_assets::disc {

// Zeroes the raw data sectors (12-byte sync pattern 00 FF*10 00) at the start
// of the PCM, rounded up to a whole 4-byte stereo frame; returns how many
// bytes were zeroed (0 when none were found).
std::size_t blank_data_leader(std::span<std::uint8_t> pcm);

// "{image} track {n}: {message}"
std::string track_message(const std::filesystem::path& image, std::uint32_t track, std::string_view message);

}  // namespace kelva_assets::disc
