#include "assets/disc/cd_tracks.hpp"

#include <limits>
#include <string>
#include <system_error>

#include "assets/disc/cue_sheet.hpp"
#include "assets/disc/data_leader.hpp"
#include "assets/disc/image_reader.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "formats/import/ini_text.hpp"
#include "media/wav.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_assets::disc {

namespace {

namespace t = olvex::import::ini_text;

// A cue sheet is a few lines; anything near this size is not one.
constexpr std::size_t kMaxCueSheet = std::size_t{1} << 20;

// A track whose range runs to the image's end keeps whole stereo frames: an
// image length that is not a multiple of 4 leaves a stray tail of 1-3 bytes.
std::uint64_t whole_frames_end(std::uint64_t start, std::uint64_t image_end) {
    if (image_end < start) return image_end;
    return start + (image_end - start) / 4 * 4;
}

bool plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

Result<std::vector<std::uint8_t>> cue_track(const fs::path& cue_path, std::uint32_t track) {
    KELVA_TRY_ASSIGN(std::optional<std::string> text, kelva_base::read_file_if_exists(cue_path, kMaxCueSheet));
    if (!text) return Error(std::error_code(ENOENT, std::generic_category()).message());
    if (!kelva_base::valid_utf8(*text)) return Error("stream did not contain valid UTF-8");
    KELVA_TRY_ASSIGN(CueTrackRange range, parse_cue_sheet(*text, track, true));
    if (!plain_file_name(range.file)) return Error("cue FILE name is not a plain file name: " + t::quoted(range.file));
    KELVA_TRY_ASSIGN(HostImageFile image, HostImageFile::open(cue_path.parent_path() / range.file));
    const std::uint64_t end = range.end ? *range.end : whole_frames_end(range.start, image.size());
    if (end < range.start) return Error("track ends before it starts");
    // A range past the image's end fails as the short read it is, before any
    // buffer of that size exists.
    if (end > image.size()) return Error("unexpected end of file");
    KELVA_TRY_ASSIGN(std::vector<std::uint8_t> wav,
                     kelva_media::wav_image(end - range.start, kCdSampleRate, kCdChannels, kCdBits));
    KELVA_TRY(image.seek(range.start));
    KELVA_TRY(image.read_exact(std::span<std::uint8_t>(wav).subspan(kelva_media::kWavHeaderSize, end - range.start)));
    return wav;
}

}  // namespace

std::optional<fs::path> cue_sheet_beside(const fs::path& path) {
    if (!path.has_relative_path() || !path.has_parent_path()) return std::nullopt;
    const fs::path cue = path.parent_path() / "game.ins";
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(cue, ec))) return std::nullopt;
    return cue;
}

Result<std::vector<std::uint8_t>> read_cue_track_wav(const fs::path& cue_path, std::uint32_t track) {
    auto wav = cue_track(cue_path, track);
    if (!wav) return Error(track_message(cue_path, track, wav.error().chained()));
    return wav;
}

Status read_music_track(const source::OriginalSource& index, std::string_view output_path,
                        source::ExportOutput& writer) {
    const std::string stem = fs::path(std::string(output_path)).stem().string();
    if (stem.empty() || !kelva_base::valid_utf8(stem)) return Error("invalid music track");
    const auto track = t::parse_u32(stem);
    if (!track) return Error(t::decimal_error(stem, 0, std::numeric_limits<std::uint32_t>::max()));

    KELVA_TRY_ASSIGN(std::string sheet, source::read_original_text(index, "disc/game.ins"));
    KELVA_TRY_ASSIGN(CueTrackRange range, parse_cue_sheet(sheet, *track, true));
    std::string image_path = "disc/" + range.file;
    for (char& c : image_path)
        if (c == '\\') c = '/';
    // The name stays inside the index: nothing outside "disc/" can be named.
    KELVA_TRY(source::validate_asset_path(image_path));
    const source::SourceEntry* image = source::find_entry(index.index(), image_path);
    if (!image) return Error("missing CD image");
    const std::uint64_t end = range.end ? *range.end : whole_frames_end(range.start, image->size);
    if (end < range.start || end > image->size)
        return Error("CD track " + std::to_string(*track) + ": invalid byte range");

    KELVA_TRY_ASSIGN(std::vector<std::uint8_t> wav,
                     kelva_media::wav_image(end - range.start, kCdSampleRate, kCdChannels, kCdBits));
    KELVA_TRY(index.read_range_into(image->name, range.start,
                                    std::span<std::uint8_t>(wav).subspan(kelva_media::kWavHeaderSize, end - range.start)));
    return writer.write(output_path, wav);
}

}  // namespace kelva_assets::disc
