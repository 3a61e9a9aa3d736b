#include "assets/sound/bank.hpp"

#include <fmt/core.h>

#include "assets/sound/records_json.hpp"
#include "assets/sound/settings.hpp"
#include "formats/import/sfx.hpp"
#include "media/wav.hpp"

namespace kelva_assets::sound {

using kelva_base::Error;
using kelva_base::Status;

namespace {

constexpr std::string_view kHead =
    "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
    "<title>Saltmere sound effects</title><body><h1>Sound effects</h1>"
    "<p>Original effect IDs. Loops follow MAIN.SFX. Press play to audition.</p>";

// Replays an effect as often as the game repeats it; endless loops use the loop attribute.
constexpr std::string_view kTail =
    "\n<script>for(const a of document.querySelectorAll(\"audio[data-passes]\")){"
    "const passes=Number(a.dataset.passes);if(!(passes>1))continue;let left=passes;"
    "a.addEventListener(\"ended\",()=>{left-=1;if(left>0){a.currentTime=0;a.play();}else{left=passes;}});}"
    "</script></body></html>";

constexpr std::uint8_t kEndlessByte = 255;
constexpr std::uint32_t kNoLoopEnd = 0xFFFFFFFFu;

kelva_base::Bytes bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string effect_wav_path(std::size_t effect) { return fmt::format("sounds/{:03}.wav", effect); }

std::string_view audition_page_head() { return kHead; }
std::string_view audition_page_tail() { return kTail; }

std::string audition_page_element(std::size_t effect, std::uint8_t repetitions, bool endless) {
    return fmt::format(
        "<p>Effect {0} <audio aria-label=\"Effect {0}\" controls preload=\"none\" data-passes=\"{1}\" {2} "
        "src=\"{0:03}.wav\"></audio></p>",
        effect, repetitions, endless ? "loop" : "");
}

Status write_sound_bank(const source::OriginalSource& install, source::ExportOutput& output) {
    KELVA_TRY_ASSIGN(auto sfx_bytes, source::read_original(install, "sound/MAIN.SFX"));
    auto parsed = olvex::import::sfx::parse_sfx(sfx_bytes);
    if (!parsed) return parsed.error().to_error();
    sfx_bytes = {};

    SoundBank bank;
    std::string page(kHead);
    bank.effects.reserve(parsed->effects.size());
    for (std::size_t n = 0; n < parsed->effects.size(); ++n) {
        auto& effect = parsed->effects[n];
        const std::uint32_t block = format_frame_bytes(effect.type_id);
        if (effect.sample_rate == 0 || effect.pcm.size() % block != 0) return Error("invalid PCM layout");
        if (effect.loop_offset != 0 || effect.loop_end != kNoLoopEnd) return Error("unsupported partial sound loop");
        {
            KELVA_TRY_ASSIGN(auto wave, kelva_media::pcm_to_wav(effect.pcm, effect.sample_rate,
                                                                format_channels(effect.type_id), format_bits(effect.type_id)));
            KELVA_TRY(output.write(effect_wav_path(n), wave));
        }
        effect.pcm = {};  // at most one converted effect is held besides the bank
        const SoundEffect record{repetitions_from_byte(effect.repetitions), effect.sample_rate,
                                 format_channels(effect.type_id), format_bits(effect.type_id), effect.base_volume};
        bank.effects.push_back(record);
        page += audition_page_element(n, record.repetitions, effect.repetitions == kEndlessByte);
    }
    page += kTail;
    KELVA_TRY(output.write(kPagePath, bytes_of(page)));

    KELVA_TRY_ASSIGN(std::string system_text, source::read_original_text(install, "SYSTEM.INI"));
    const SoundSettings settings = read_system_audio_settings(system_text);
    bank.enabled = settings.sound;
    bank.speech = settings.dialog_use_speech;
    bank.subtitles = settings.dialog_print_text;
    bank.master_volume = settings.volume;
    bank.sound_distance = settings.sound_distance;

    KELVA_TRY_ASSIGN(std::string surface_text, source::read_original_text(install, "SURFACE.INI"));
    KELVA_TRY_ASSIGN(bank.surface_sounds, surface_sounds_from_ini(surface_text));
    KELVA_TRY_ASSIGN(bank.music, disc::music_settings(install));

    const std::string document = kelva_base::json::to_compact(bank);
    return output.write(kBankPath, bytes_of(document));
}

}  // namespace kelva_assets::sound
