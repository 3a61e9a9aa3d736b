#pragma once
// The menu's cinematics: finding and checking one movie in the install or on
// the CD image, and exporting all of them into the cache folder "movies".
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "assets/disc/iso9660.hpp"
#include "assets/source/install_source.hpp"
#include "assets/source/original_source.hpp"
#include "assets/startup/movie_records.hpp"
#include "media/smk/decoder.hpp"

namespace kelva_assets::startup {

// An install file: the index's name and its size.
struct InstallMovie {
    std::string name;
    std::uint64_t size = 0;
    bool operator==(const InstallMovie&) const = default;
};

// A file in the CD image's root directory; `image` is the image's index name.
struct DiscMovie {
    std::string image;
    disc::CdFileExtent extent;
    bool operator==(const DiscMovie&) const = default;
};

using OriginalMovieLocation = std::variant<InstallMovie, DiscMovie>;

// `length` bytes from `offset` of the movie. Past the end of a CD file:
// "CD file: range outside payload".
kelva_base::Result<source::ByteBuffer> read_movie_range(const OriginalMovieLocation& location,
                                                        const source::OriginalSource& source, std::uint64_t offset,
                                                        std::uint64_t length);

struct ResolvedMovie {
    PreparedMovie movie;
    OriginalMovieLocation location;
};

// Movie `index` of MENU.INI's cinematics, found where SYSTEM.INI's
// animation_drive says, its header checked (640x240 shown doubled) and the
// subtitle font converted; the result has passed PreparedMovie::validate.
kelva_base::Result<ResolvedMovie> resolve_movie(const source::OriginalSource& source, std::uint32_t index);

// A checked movie and where a player opens it.
struct LocatedMovie {
    PreparedMovie movie;
    MovieLocation location;
};

// resolve_movie over a fresh index of the install at `install_root`.
kelva_base::Result<LocatedMovie> movie_source(const std::filesystem::path& install_root, std::uint32_t index);

// Each track's format as the header gives it, and the PCM of the selected
// present tracks over all frames (empty for the others).
struct MovieAudio {
    smk::AudioInfo format;
    std::array<std::vector<std::uint8_t>, 7> pcm;
};

// Bit k of `mask` selects track k. A track is refused once its PCM would pass 512 MiB.
kelva_base::Result<MovieAudio> extract_movie_audio(std::span<const std::uint8_t> movie, std::uint8_t mask);

// The compact JSON document "{n}.movie".
std::string movie_document(const PreparedMovie& movie);

// For each [page3] item with action 301 to 305 writes "movies/{n}.smk", its
// first audio track as "movies/{n}.wav" when it has audio, and "movies/{n}.movie".
// The first failure ends the export; what was written stays.
kelva_base::Status export_movies(const install::GameInstall& install, const std::filesystem::path& cache_root);

}  // namespace kelva_assets::startup
