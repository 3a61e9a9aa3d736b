#pragma once
// The game's audio switches and volumes from SYSTEM.INI, and the player's
// saved book options laid over them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelva_assets::sound {

struct SoundSettings {
    std::string ykd_filename = "ENGLISH.YKD";     // [system] ykd_filename, as written
    std::optional<std::int32_t> sound_distance;   // [system] sound_distance
    std::int32_t redbook_volume = -1;             // [system] redbook_volume
    std::int32_t volume = 256;                    // [system] volume
    bool sound = true;                            // [system] sound
    bool redbook = true;                          // [system] redbook
    bool dialog_use_speech = true;                // [dialog] dialog_use_speech
    bool dialog_print_text = true;                // [dialog] dialog_print_text
    bool operator==(const SoundSettings&) const = default;
};

// "0" or "off" (any case, after trimming) is false; anything else, empty
// included, is true.
bool switch_value(std::string_view value);

// Never fails: missing or malformed values keep their defaults.
SoundSettings read_system_audio_settings(std::string_view system_ini_text);

// Book option numbers the player's saved values arrive under.
inline constexpr std::int32_t kOptionVolume = 601;
inline constexpr std::int32_t kOptionMusicVolume = 602;
inline constexpr std::int32_t kOptionSpeech = 603;
inline constexpr std::int32_t kOptionSubtitles = 504;

// The book's 0..20 sliders scaled to the game's 0..256 range (x64 in 32-bit
// wrapping arithmetic, /5 toward zero); other option numbers are ignored.
void apply_saved_sound_options(SoundSettings& settings, const std::map<std::int32_t, std::int32_t>& options);

}  // namespace kelva_assets::sound
