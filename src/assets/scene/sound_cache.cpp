#include "assets/scene/sound_cache.hpp"

#include <fmt/core.h>

#include "assets/dialogue/dialogue_file.hpp"
#include "assets/sound/bank.hpp"
#include "assets/sound/lifetimes.hpp"
#include "assets/sound/records_json.hpp"
#include "assets/sound/settings.hpp"
#include "assets/source/install_index.hpp"
#include "media/wav.hpp"

namespace kelva_assets::scene {

using kelva_base::Error;
using kelva_base::Status;

namespace {

constexpr std::string_view kDialogueFolder = "dialogue/";
constexpr std::size_t kStemLength = 8;

bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
std::uint8_t hex_value(char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); }

kelva_base::Bytes bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Status export_sound_bank(const std::filesystem::path& install_root, const std::filesystem::path& cache_root) {
    const install::GameInstall install{install_root};
    KELVA_TRY_ASSIGN(auto index, source::index_install(install));
    KELVA_TRY_ASSIGN(auto cache, source::CacheFolder::open(install, cache_root));
    return sound::write_sound_bank(index, cache);
}

Status export_dialogue_cache(const source::OriginalSource& install, std::string_view path, source::ExportOutput& output) {
    // The request path is checked in full before anything is read.
    if (path.substr(0, kDialogueFolder.size()) != kDialogueFolder) return Error("dialogue cache directory missing");
    const std::string_view rest = path.substr(kDialogueFolder.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return Error("dialogue cache extension missing");
    const std::string_view stem = rest.substr(0, dot);
    const std::string_view extension = rest.substr(dot + 1);
    const Error invalid(fmt::format("invalid dialogue cache path {}", path));
    if (stem.size() != kStemLength || (extension != "dialogue" && extension != "wav")) return invalid;
    for (char c : stem)
        if (!lower_hex(c)) return invalid;
    std::array<std::uint8_t, 4> label{};
    for (std::size_t i = 0; i < label.size(); ++i)
        label[i] = static_cast<std::uint8_t>(hex_value(stem[2 * i]) << 4 | hex_value(stem[2 * i + 1]));

    KELVA_TRY_ASSIGN(std::string system_text, source::read_original_text(install, "SYSTEM.INI"));
    const std::string ykd_name = sound::read_system_audio_settings(system_text).ykd_filename;
    // The name comes from a settings file: it resolves through the index only,
    // and a name with "..", ":" and the like is refused there.
    KELVA_TRY_ASSIGN(std::string resolved, source::normalize_separators(install, ykd_name));
    KELVA_TRY_ASSIGN(auto file, dialogue::open_dialogue_file(install, resolved));
    file.name = ykd_name;
    KELVA_TRY_ASSIGN(auto line, dialogue::dialogue_label(file, dialogue::label_number(label)));

    sound::DialogueEntry entry;
    entry.label = label;
    entry.text = line.text;
    KELVA_TRY_ASSIGN(entry.text_lifetime, sound::export_dialogue_voice(line, false));
    if (line.audio) {
        const auto& audio = *line.audio;
        KELVA_TRY_ASSIGN(const std::int32_t lifetime, sound::export_dialogue_voice(line, true));
        const std::uint16_t channels = sound::format_channels(audio.type_id);
        const std::uint16_t bits = sound::format_bits(audio.type_id);
        auto wave = kelva_media::pcm_to_wav(audio.pcm, audio.sample_rate, channels, bits);
        if (!wave) return std::move(wave).error().context(fmt::format("{}: dialogue {} PCM", ykd_name, stem));
        const std::string wav_path = fmt::format("dialogue/{}.wav", stem);
        KELVA_TRY(output.write(wav_path, *wave));
        entry.voice = sound::DialogueVoice{wav_path, audio.base_volume, audio.sample_rate, channels, bits,
                                           static_cast<std::int8_t>(audio.loop_flag), audio.loop_offset, audio.loop_end,
                                           lifetime};
    }
    const std::string document = kelva_base::json::to_compact(entry);
    return output.write(fmt::format("dialogue/{}.dialogue", stem), bytes_of(document));
}

}  // namespace kelva_assets::scene
