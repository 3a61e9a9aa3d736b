#include "assets/disc/music.hpp"

#include <fmt/core.h>

#include <limits>
#include <set>

#include "assets/disc/cd_tracks.hpp"
#include "assets/disc/ini_value.hpp"
#include "assets/scene/world_list.hpp"
#include "assets/sound/settings.hpp"
#include "assets/source/install_index.hpp"
#include "engine/log.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/world_ini.hpp"

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_assets::disc {

namespace {

namespace t = olvex::import::ini_text;

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::string redbook_key(std::uint32_t world) { return fmt::format("world_redbook[{}]", world); }

}  // namespace

Result<MusicSettings> music_settings(const source::OriginalSource& index) {
    MusicSettings settings;
    KELVA_TRY_ASSIGN(std::string system, source::read_original_text(index, "SYSTEM.INI"));
    // The switch and volume follow the one SYSTEM.INI audio reader, so music and sound agree.
    const sound::SoundSettings audio = sound::read_system_audio_settings(system);
    settings.enabled = audio.redbook;
    settings.volume = audio.redbook_volume;

    KELVA_TRY_ASSIGN(std::string world_text, source::read_original_text(index, "WORLD.INI"));
    for (const auto& world : olvex::import::world_ini::parse_world_ini(world_text).entries) {
        const std::string key = redbook_key(world.id);
        const std::string_view value = ini_value(world_text, "world", key).value_or("-1");
        const auto track = t::parse_i32(value);
        if (!track) return Error(t::decimal_error(value, kI32Min, kI32Max)).context("WORLD.INI " + key);
        settings.world_tracks.emplace(world.id, *track);
    }
    return settings;
}

Result<std::int32_t> world_music_track(const install::GameInstall& install, std::string_view world) {
    KELVA_TRY_ASSIGN(std::uint32_t id, scene::resolve_world(install.root, world));
    KELVA_TRY_ASSIGN(std::string text, scene::read_world_ini_text(install.root));
    const auto value = ini_value(text, "world", redbook_key(id));
    if (!value) return -1;
    const auto track = t::parse_i32(*value);
    if (!track)
        return Error(fmt::format("world {}: world_redbook {}: {}", id, *value, t::decimal_error(*value, kI32Min, kI32Max)));
    return *track;
}

std::string music_track_path(std::uint32_t track) { return fmt::format("music/{:02}.wav", track); }

Status export_music(const install::GameInstall& install, source::ExportOutput& writer) {
    KELVA_TRY_ASSIGN(source::InstallIndex index, source::index_install(install));
    KELVA_TRY_ASSIGN(MusicSettings settings, music_settings(index));
    if (!settings.enabled) return {};
    if (!source::find_entry(index.index(), "disc/game.ins")) {
        kelva_engine::log_warn("kelva_assets::disc", "no CD cue sheet (game.ins) beside {}; no music exported",
                               install.root.string());
        return {};
    }
    std::set<std::uint32_t> tracks{2};
    for (const auto& [world, track] : settings.world_tracks)
        if (track >= 1) tracks.insert(static_cast<std::uint32_t>(track));
    for (std::uint32_t track : tracks) KELVA_TRY(read_music_track(index, music_track_path(track), writer));
    return {};
}

}  // namespace kelva_assets::disc
