#pragma once
// Single install files read straight into what the running program needs
// without a cache export: sound settings, effects, surface sounds, voice
// clips, SYSTEM.INI text, fonts, key binding and control codes. Warnings go
// to the "kelva_assets::audio" log target.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/sound/records.hpp"
#include "assets/sound/settings.hpp"
#include "assets/source/install_source.hpp"
#include "base/error.hpp"
#include "formats/import/sfx.hpp"
#include "text/bitmap_font.hpp"

namespace kelva_assets::audio {

inline constexpr std::string_view kLogTarget = "kelva_assets::audio";

using sound::SoundSettings;
using Bytes = std::vector<std::uint8_t>;

// A RIFF/WAVE image of PCM in the game's sample-format code (0..3), bytes unchanged.
kelva_base::Result<Bytes> pcm_clip(std::uint8_t code, std::uint32_t rate, std::span<const std::uint8_t> pcm);

// One effect of the bank; without audio when its PCM could not be wrapped.
struct EffectEntry {
    std::optional<Bytes> audio;
    std::uint32_t sample_rate = 0;
    std::uint16_t bits_per_sample = 8;
    std::uint8_t repetitions = 1;
    std::uint8_t base_volume = 0;
    bool operator==(const EffectEntry&) const = default;
};

// Exactly one entry per effect, in bank order, so effect numbers stay aligned;
// a failed effect is logged as "sound: {path} effect {n}: {error}".
std::vector<EffectEntry> decode_effects(std::string_view path, const std::vector<olvex::import::sfx::SfxEffect>& effects);

struct VoiceClip {
    Bytes wave;
    std::string text;
    double duration = 0;  // seconds
    std::uint16_t bits_per_sample = 8;
    std::uint8_t flag = 0;
    bool operator==(const VoiceClip&) const = default;
};

struct ControlCodes {
    std::array<std::uint8_t, 8> codes{};
    std::uint32_t tolerance = 0;
    bool operator==(const ControlCodes&) const = default;
};

// Defaults and one warning when SYSTEM.INI cannot be read; never fails.
SoundSettings load_sound_settings(const install::GameInstall& install);
kelva_base::Result<std::vector<EffectEntry>> load_sound_effects(const install::GameInstall& install);
kelva_base::Result<sound::SurfaceSounds> load_surface_sounds(const install::GameInstall& install);
// Voiced lines by label; a later line of the same label replaces an earlier one.
kelva_base::Result<std::unordered_map<std::string, VoiceClip>> load_voice_clips(const std::filesystem::path& path);
kelva_base::Result<std::string> read_system_ini(const install::GameInstall& install);
kelva_base::Result<kelva_text::bitmap_font::Font> load_font_file(const std::filesystem::path& path);
// The 15 effective codes of KEYS.INI.
kelva_base::Result<std::array<std::uint8_t, 15>> load_key_binding(const install::GameInstall& install);
// Nothing unless SYSTEM.INI sets [kelva] joy_tolerance; KEYS.INI is parsed only then.
kelva_base::Result<std::optional<ControlCodes>> load_control_codes(const install::GameInstall& install);

}  // namespace kelva_assets::audio
