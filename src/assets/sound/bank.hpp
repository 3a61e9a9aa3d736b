#pragma once
// The sound bank export: every effect of the game's bank as "sounds/{:03}.wav",
// an audition page "sounds/index.html", and the bank document
// "sounds/bank.sounds" written last.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/disc/music.hpp"
#include "assets/sound/records.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"

namespace kelva_assets::sound {

struct SoundBank {
    std::vector<SoundEffect> effects;
    SurfaceSounds surface_sounds;
    std::optional<disc::MusicSettings> music;
    bool enabled = true;
    bool speech = true;
    bool subtitles = true;
    std::int32_t master_volume = 256;
    std::optional<std::int32_t> sound_distance;
    bool operator==(const SoundBank&) const = default;
};

inline constexpr std::string_view kBankPath = "sounds/bank.sounds";
inline constexpr std::string_view kPagePath = "sounds/index.html";

// "sounds/007.wav"; four digits and more stay whole ("sounds/1000.wav").
std::string effect_wav_path(std::size_t effect);

// The page's fixed head, one element per effect, and its tail.
std::string_view audition_page_head();
std::string audition_page_element(std::size_t effect, std::uint8_t repetitions, bool endless);
std::string_view audition_page_tail();

// Each WAVE is written before the next effect is read, so earlier effects
// stay written when a later one fails; the document is the last write.
kelva_base::Status write_sound_bank(const source::OriginalSource& install, source::ExportOutput& output);

}  // namespace kelva_assets::sound
