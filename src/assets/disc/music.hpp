#pragma once
// CD music settings from the game's INI files, the track of a world, and the
// export of every playable track into the cache as "music/{:02}.wav".
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "assets/source/cache_output.hpp"
#include "assets/source/install_source.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"

namespace kelva_assets::disc {

struct MusicSettings {
    bool enabled = true;     // SYSTEM.INI [system] redbook
    std::int32_t volume = -1;  // [system] redbook_volume; -1 when absent or not a number
    // World id to track; -1 for a world without a world_redbook entry.
    std::map<std::uint32_t, std::int32_t> world_tracks;
    bool operator==(const MusicSettings&) const = default;
};

kelva_base::Result<MusicSettings> music_settings(const source::OriginalSource& index);

// The track of a world (an id or a map stem), read from the install folder;
// -1 when WORLD.INI names none.
kelva_base::Result<std::int32_t> world_music_track(const install::GameInstall& install, std::string_view world);

// "music/02.wav" for track 2.
std::string music_track_path(std::uint32_t track);

// Track 2 and every world's track of 1 or more, ascending, stopping at the
// first failure (earlier tracks stay written). Nothing is written when the
// music is switched off, nor when the install has no cue sheet (a warning).
kelva_base::Status export_music(const install::GameInstall& install, source::ExportOutput& writer);

}  // namespace kelva_assets::disc
