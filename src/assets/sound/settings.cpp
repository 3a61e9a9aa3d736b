#include "assets/sound/settings.hpp"

#include "assets/disc/ini_value.hpp"
#include "formats/import/ini_text.hpp"

namespace kelva_assets::sound {

namespace {

namespace t = olvex::import::ini_text;

std::int32_t slider_to_volume(std::int32_t value) {
    // The game's own product wraps; keep it.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 64u);
    return product / 5;
}

}  // namespace

bool switch_value(std::string_view value) {
    const std::string_view v = t::trim(value);
    return !(v == "0" || t::equals_ascii_nocase(v, "off"));
}

SoundSettings read_system_audio_settings(std::string_view text) {
    using disc::ini_value;
    SoundSettings s;
    if (auto v = ini_value(text, "system", "ykd_filename")) s.ykd_filename = std::string(*v);
    if (auto v = ini_value(text, "system", "sound_distance")) s.sound_distance = t::parse_i32(*v);
    if (auto v = ini_value(text, "system", "redbook_volume")) s.redbook_volume = t::parse_i32(*v).value_or(-1);
    if (auto v = ini_value(text, "system", "volume")) s.volume = t::parse_i32(*v).value_or(256);
    if (auto v = ini_value(text, "system", "sound")) s.sound = switch_value(*v);
    if (auto v = ini_value(text, "system", "redbook")) s.redbook = switch_value(*v);
    if (auto v = ini_value(text, "dialog", "dialog_use_speech")) s.dialog_use_speech = switch_value(*v);
    if (auto v = ini_value(text, "dialog", "dialog_print_text")) s.dialog_print_text = switch_value(*v);
    return s;
}

void apply_saved_sound_options(SoundSettings& settings, const std::map<std::int32_t, std::int32_t>& options) {
    auto option = [&](std::int32_t number) -> std::optional<std::int32_t> {
        auto it = options.find(number);
        if (it == options.end()) return std::nullopt;
        return it->second;
    };
    if (auto v = option(kOptionVolume)) settings.volume = slider_to_volume(*v);
    if (auto v = option(kOptionMusicVolume)) settings.redbook_volume = slider_to_volume(*v);
    if (auto v = option(kOptionSpeech)) settings.dialog_use_speech = *v != 0;
    if (auto v = option(kOptionSubtitles)) settings.dialog_print_text = *v != 0;
}

}  // namespace kelva_assets::sound
