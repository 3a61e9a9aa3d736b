#include "assets/audio/install_readers.hpp"

#include <fmt/core.h>
#include <fmt/std.h>

#include "assets/source/install_index.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "engine/log.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/keys_ini.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/ykd.hpp"
#include "media/wav.hpp"

namespace kelva_assets::audio {

using kelva_base::Error;
using kelva_base::Result;

namespace {

// Install settings and fonts are small; the limit keeps a stray huge file out of memory.
constexpr std::size_t kMaxReadBytes = std::size_t(1) << 30;

std::string display(const std::filesystem::path& path) { return fmt::format("{}", path.string()); }

// The file system's error text alone; callers add the path where they say so.
Result<std::string> read_bytes(const std::filesystem::path& path) {
    auto bytes = kelva_base::read_file_if_exists(path, kMaxReadBytes);
    if (!bytes) return std::move(bytes).error();
    if (!*bytes) return Error("No such file or directory");
    return std::move(**bytes);
}

Result<std::string> read_text(const std::filesystem::path& path) {
    KELVA_TRY_ASSIGN(std::string text, read_bytes(path));
    if (!kelva_base::valid_utf8(text)) return Error("stream did not contain valid UTF-8");
    return text;
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Error with_path(const std::filesystem::path& path, const std::string& message) {
    return Error(fmt::format("{}: {}", display(path), message));
}

}  // namespace

Result<Bytes> pcm_clip(std::uint8_t code, std::uint32_t rate, std::span<const std::uint8_t> pcm) {
    auto wave = kelva_media::pcm_to_wav(pcm, rate, sound::format_channels(code), sound::format_bits(code));
    if (!wave) return Error(wave.error().message());
    return std::move(wave).value();
}

std::vector<EffectEntry> decode_effects(std::string_view path, const std::vector<olvex::import::sfx::SfxEffect>& effects) {
    std::vector<EffectEntry> out;
    out.reserve(effects.size());
    for (std::size_t n = 0; n < effects.size(); ++n) {
        const auto& effect = effects[n];
        EffectEntry entry;
        entry.sample_rate = effect.sample_rate;
        entry.bits_per_sample = sound::format_bits(effect.type_id);
        entry.repetitions = sound::repetitions_from_byte(effect.repetitions);
        entry.base_volume = effect.base_volume;
        auto wave = pcm_clip(effect.type_id, effect.sample_rate, effect.pcm);
        if (wave) entry.audio = std::move(wave).value();
        else kelva_engine::log_warn(kLogTarget, "sound: {} effect {}: {}", path, n, wave.error().message());
        out.push_back(std::move(entry));
    }
    return out;
}

SoundSettings load_sound_settings(const install::GameInstall& install) {
    const auto path = install.root / "SYSTEM.INI";
    auto text = read_text(path);
    if (!text) {
        kelva_engine::log_warn(kLogTarget, "sound: {}: {}; using defaults", display(path), text.error().message());
        return sound::read_system_audio_settings("");
    }
    return sound::read_system_audio_settings(*text);
}

Result<std::vector<EffectEntry>> load_sound_effects(const install::GameInstall& install) {
    const auto path = install.root / "sound" / "MAIN.SFX";
    auto bytes = read_bytes(path);
    if (!bytes) return with_path(path, bytes.error().message());
    auto bank = olvex::import::sfx::parse_sfx(as_bytes(*bytes));
    if (!bank) return with_path(path, bank.error().display());
    return decode_effects(display(path), bank->effects);
}

Result<sound::SurfaceSounds> load_surface_sounds(const install::GameInstall& install) {
    KELVA_TRY_ASSIGN(auto index, source::index_install(install));
    KELVA_TRY_ASSIGN(std::string name, source::normalize_separators(index, "SURFACE.INI"));
    KELVA_TRY_ASSIGN(std::string text, source::read_original_text(index, name));
    return sound::surface_sounds_from_ini(text);
}

Result<std::unordered_map<std::string, VoiceClip>> load_voice_clips(const std::filesystem::path& path) {
    auto bytes = read_bytes(path);
    if (!bytes) return with_path(path, bytes.error().message());
    auto file = olvex::import::ykd::parse_ykd(as_bytes(*bytes));
    if (!file) return with_path(path, file.error().display());
    std::unordered_map<std::string, VoiceClip> clips;
    for (const auto& entry : file->entries) {
        if (!entry.audio) continue;
        const auto& audio = *entry.audio;
        const std::string label = olvex::import::ini_text::utf8_lossy(
            std::string_view(reinterpret_cast<const char*>(entry.label.data()), entry.label.size()));
        auto wave = pcm_clip(audio.type_id, audio.sample_rate, audio.pcm);
        if (!wave) {
            kelva_engine::log_warn(kLogTarget, "sound: {} clip {}: {}", display(path), label, wave.error().message());
            continue;
        }
        VoiceClip clip;
        clip.wave = std::move(wave).value();
        clip.text = entry.text;
        clip.duration = static_cast<double>(audio.pcm.size()) /
                        (static_cast<double>(sound::format_frame_bytes(audio.type_id)) * static_cast<double>(audio.sample_rate));
        clip.bits_per_sample = sound::format_bits(audio.type_id);
        clip.flag = audio.loop_flag;
        clips.insert_or_assign(label, std::move(clip));
    }
    return clips;
}

Result<std::string> read_system_ini(const install::GameInstall& install) { return read_text(install.root / "SYSTEM.INI"); }

Result<kelva_text::bitmap_font::Font> load_font_file(const std::filesystem::path& path) {
    KELVA_TRY_ASSIGN(std::string bytes, read_bytes(path));
    auto font = olvex::import::fnt::parse_fnt(as_bytes(bytes));
    if (!font) return Error(font.error().display());
    return kelva_text::bitmap_font::font_from_fnt(*font);
}

Result<std::array<std::uint8_t, 15>> load_key_binding(const install::GameInstall& install) {
    KELVA_TRY_ASSIGN(std::string text, read_text(install.root / "KEYS.INI"));
    auto keys = olvex::import::keys_ini::parse_keys_ini(text);
    if (!keys) return Error(keys.error().message());
    return olvex::import::keys_ini::keys_entry_binding(*keys);
}

Result<std::optional<ControlCodes>> load_control_codes(const install::GameInstall& install) {
    // Both files are read before either is parsed.
    KELVA_TRY_ASSIGN(std::string keys_text, read_text(install.root / "KEYS.INI"));
    KELVA_TRY_ASSIGN(std::string system_text, read_text(install.root / "SYSTEM.INI"));
    auto system = olvex::import::menu_ini::load_system_ini(system_text);
    if (!system) return Error(system.error().display());
    if (!system->kelva.joy_tolerance) return std::optional<ControlCodes>{};
    auto keys = olvex::import::keys_ini::parse_keys_ini(keys_text);
    if (!keys) return Error(keys.error().message());
    return std::optional<ControlCodes>(ControlCodes{keys->primary, static_cast<std::uint32_t>(*system->kelva.joy_tolerance)});
}

}  // namespace kelva_assets::audio
