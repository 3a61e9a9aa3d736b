#pragma once
// The one JSON form of the sound cache records: the bank and dialogue writers
// and the cache readers share these declarations.
#include <string>
#include <tuple>
#include <vector>

#include "assets/disc/music.hpp"
#include "assets/sound/bank.hpp"
#include "assets/sound/records.hpp"
#include "base/json_record.hpp"

namespace kelva_base::json {

template <>
struct Record<kelva_assets::sound::SoundEffect> {
    using T = kelva_assets::sound::SoundEffect;
    static constexpr std::string_view name = "SoundEffect";
    static constexpr auto fields = std::make_tuple(field("repetitions", &T::repetitions), field("sample_rate", &T::sample_rate),
                                                   field("channels", &T::channels), field("bits_per_sample", &T::bits_per_sample),
                                                   field("base_volume", &T::base_volume));
};

// Rows of numbers. Only a checked field reads the table (the bank's), since
// the shape check alone makes one.
template <>
struct Codec<kelva_assets::sound::SurfaceSounds> {
    using T = kelva_assets::sound::SurfaceSounds;
    static void write(Writer& w, const T& v) { json::write(w, v.rows()); }
    static Value to_value(const T& v) { return json::to_value(v.rows()); }
};

template <>
struct Record<kelva_assets::sound::DialogueVoice> {
    using T = kelva_assets::sound::DialogueVoice;
    static constexpr std::string_view name = "DialogueVoice";
    static constexpr auto fields = std::make_tuple(
        field("audio", &T::audio), field("base_volume", &T::base_volume), field("sample_rate", &T::sample_rate),
        field("channels", &T::channels), field("bits_per_sample", &T::bits_per_sample), field("loop_flag", &T::loop_flag),
        field("loop_offset", &T::loop_offset), field("loop_end", &T::loop_end), field("lifetime", &T::lifetime));
};

template <>
struct Record<kelva_assets::sound::DialogueEntry> {
    using T = kelva_assets::sound::DialogueEntry;
    static constexpr std::string_view name = "DialogueEntry";
    static constexpr auto fields = std::make_tuple(field("version", &T::version), field("label", &T::label),
                                                   field("text", &T::text), field("text_lifetime", &T::text_lifetime),
                                                   field("voice", &T::voice));
};

template <>
struct Record<kelva_assets::disc::MusicSettings> {
    using T = kelva_assets::disc::MusicSettings;
    static constexpr std::string_view name = "MusicSettings";
    static constexpr auto fields =
        std::make_tuple(field("enabled", &T::enabled), field("volume", &T::volume), field("world_tracks", &T::world_tracks));
};

// A bank without music (member absent, null, or the array form cut off there) carries none.
template <>
struct Record<kelva_assets::sound::SoundBank> {
    using T = kelva_assets::sound::SoundBank;
    static constexpr std::string_view name = "SoundBank";
    static constexpr auto fields = std::make_tuple(
        field("effects", &T::effects),
        checked<std::vector<kelva_assets::sound::SurfaceRow>>("surface_sounds", &T::surface_sounds,
                                                              kelva_assets::sound::validate_surface_sounds),
        defaulted("music", &T::music, [] { return std::optional<kelva_assets::disc::MusicSettings>{}; }),
        field("enabled", &T::enabled), field("speech", &T::speech), field("subtitles", &T::subtitles),
        field("master_volume", &T::master_volume), field("sound_distance", &T::sound_distance));
};

}  // namespace kelva_base::json
