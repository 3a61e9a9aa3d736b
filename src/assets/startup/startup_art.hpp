#pragma once
// The start-up pictures in the cache folder "startup/": the accelerator splash
// animation with its fade-out, the DOS splash when the overlay is installed,
// and the title picture with its version and progress texts. Skipped when the
// fingerprint of the inputs is unchanged and every picture exists.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"

namespace kelva_assets::startup {

inline constexpr std::uint32_t kStartupFormat = 7;
inline constexpr std::uint32_t kSplashPictures = 150;
inline constexpr std::uint32_t kDosSplashPictures = 74;

// The last [system] gui_low_font value of the text (any number of [system]
// sections, case ignored, key and value trimmed); none when absent.
std::optional<std::string> gui_low_font(std::string_view system_ini);

// Entry `index` of the 8-bit palette scaled channel by channel by entry 161,
// packed R | G << 8 | B << 16.
std::uint32_t tinted_palette_colour(std::span<const std::uint8_t, 768> palette, std::uint8_t index);

// Brightness of animation frame i: black to 24, then rising by 1/8 to 1.
float splash_brightness(std::uint32_t frame);
// Darkening step of fade-out frame d past the animation's end at the given cadence (frames per second).
std::uint32_t fade_out_step(std::uint32_t d, std::uint32_t cadence);

kelva_base::Status export_startup_art(const source::OriginalSource& source, source::ExportOutput& output);
kelva_base::Status export_startup(const std::filesystem::path& install_root, const std::filesystem::path& cache_root);

}  // namespace kelva_assets::startup
