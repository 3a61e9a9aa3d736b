#include "assets/startup/movies.hpp"

#include <fmt/format.h>

#include <cstring>

#include "assets/disc/image_reader.hpp"
#include "assets/disc/ini_value.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/range_reader.hpp"
#include "assets/source/install_index.hpp"
#include "base/files.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/menu_ini/menu_ini.hpp"
#include "formats/import/menu_movies.hpp"
#include "formats/import/smacker_probe.hpp"
#include "media/packets.hpp"
#include "media/wav.hpp"
#include "text/bitmap_font_json.hpp"

namespace kelva_base::json {

template <>
struct Record<kelva_assets::startup::PreparedMovie> {
    using T = kelva_assets::startup::PreparedMovie;
    static constexpr std::string_view name = "PreparedMovie";
    static constexpr auto fields =
        std::make_tuple(field("definition", &T::definition), field("frames", &T::frames),
                        field("frame_micros", &T::frame_micros), field("has_audio", &T::has_audio),
                        field("font", &T::font));
};

}  // namespace kelva_base::json

namespace kelva_assets::startup {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {

constexpr char kDiscImage[] = "disc/game.gog";
constexpr std::uint32_t kFirstMovieAction = 301;
constexpr std::uint32_t kLastMovieAction = 305;

Result<std::string> read_install_text(const source::OriginalSource& source, std::string_view path) {
    auto name = source::normalize_separators(source, path);
    if (!name) return name.error();
    return source.read_text(*name);
}

MovieDefinition definition_from_menu(const olvex::import::menu_movies::MenuMovie& movie) {
    MovieDefinition d;
    d.name = movie.name;
    d.keys = movie.keys;
    for (const auto& line : movie.subtitles) d.subtitles.push_back({line.always, line.start, line.stop, line.text});
    return d;
}

bool is_slash(char c) { return c == '\\' || c == '/'; }

// "D:\", "d:/", "E:\/\": a drive letter, a colon and only separators after it.
bool is_drive_root(std::string_view v) {
    const auto letter = static_cast<unsigned char>(v[0]);
    return v.size() >= 3 && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') && v[1] == ':' &&
           std::all_of(v.begin() + 2, v.end(), is_slash);
}

// A name from MENU.INI stays a bare file name before it reaches any path.
bool is_bare_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

Result<OriginalMovieLocation> find_install_movie(const source::OriginalSource& source, std::string_view path) {
    auto name = source::normalize_separators(source, path);
    if (!name) return name.error();
    const source::SourceEntry* entry = source::find_entry(source.index(), *name);
    if (!entry) return Error("movie: original absent");
    return OriginalMovieLocation(InstallMovie{entry->name, entry->size});
}

Result<OriginalMovieLocation> find_disc_movie(const source::OriginalSource& source, std::string_view member) {
    auto image_name = source::normalize_separators(source, kDiscImage);
    if (!image_name) return image_name.error();
    auto reader = source::open_original_range_reader(source, *image_name);
    if (!reader) return reader.error();
    disc::RangeImageReader image(std::move(*reader));
    auto iso = disc::open_iso_image(image);
    if (!iso) return iso.error();
    auto extent = disc::read_iso_directory(*iso, member);
    if (!extent) return extent.error();
    return OriginalMovieLocation(DiscMovie{*image_name, *extent});
}

// Reads from memory without copying the movie.
class SpanSource final : public kelva_media::ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    Status read_exact(std::span<std::uint8_t> out) override {
        if (out.size() > bytes_.size() - pos_) {
            pos_ = bytes_.size();
            return Error("unexpected end of data", "UnexpectedEof", std::nullopt);
        }
        if (!out.empty()) std::memcpy(out.data(), bytes_.data() + pos_, out.size());
        pos_ += out.size();
        return {};
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// The whole stream, refused once it passes the whole-read limit.
Result<std::vector<std::uint8_t>> read_whole_movie(source::ByteStream& stream) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(1 << 20);
    for (;;) {
        auto n = stream.read(chunk);
        if (!n) return n.error();
        if (*n == 0) return bytes;
        if (bytes.size() + *n > source::kWholeReadLimit)
            return Error(fmt::format("movie larger than {} bytes", source::kWholeReadLimit));
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*n));
    }
}

}  // namespace

Result<source::ByteBuffer> read_movie_range(const OriginalMovieLocation& location, const source::OriginalSource& source,
                                            std::uint64_t offset, std::uint64_t length) {
    if (const auto* file = std::get_if<InstallMovie>(&location)) return source.read_range(file->name, offset, length);
    const auto& on_disc = std::get<DiscMovie>(location);
    auto reader = source::open_original_range_reader(source, on_disc.image);
    if (!reader) return reader.error();
    disc::RangeImageReader image(std::move(*reader));
    return disc::cd_file_range(on_disc.extent, image, offset, length);
}

Result<ResolvedMovie> resolve_movie(const source::OriginalSource& source, std::uint32_t index) {
    auto menu = read_install_text(source, "MENU.INI");
    if (!menu) return menu.error();
    auto movies = olvex::import::menu_movies::parse_menu_movies(*menu);
    if (!movies) return movies.error();
    if (index >= movies->size()) return Error(fmt::format("movie: MENU.INI definition {} missing", index));
    MovieDefinition definition = definition_from_menu((*movies)[index]);
    const std::string& name = definition.name;
    if (!is_bare_name(name)) return Error(fmt::format("movie {}: invalid movie name", name));

    auto system = read_install_text(source, "SYSTEM.INI");
    if (!system) return system.error();
    const auto drive = disc::ini_value(*system, "system", "animation_drive");

    Result<OriginalMovieLocation> location = Error("");
    if (!drive || drive->empty()) {
        location = find_install_movie(source, name);
    } else if (drive->find(':') == std::string_view::npos) {
        std::string folder(*drive);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        location = find_install_movie(source, folder + "/" + name);
    } else if (is_drive_root(*drive)) {
        location = find_disc_movie(source, name);
    } else {
        return Error(fmt::format("movie {}: animation_drive {}: only the CD root is supported", name, *drive));
    }
    if (!location) return location.error();

    auto head = read_movie_range(*location, source, 0, 104);
    if (!head) return head.error();
    auto probed = olvex::import::smacker::probe_smacker_header(*head);
    if (const auto* message = std::get_if<std::string>(&probed)) return Error(*message);
    const auto& header = std::get<olvex::import::smacker::SmackerHeader>(probed);
    if (header.width != 640 || header.height != 240 || !header.double_height || header.frame_count == 0xFFFFFFFFu)
        return Error(fmt::format("movie {}: unsupported viewport/frame count", name));

    auto font_bytes = source::read_original(source, "fonts/TAVSEL.FNT");
    if (!font_bytes) return font_bytes.error();
    auto fnt = olvex::import::fnt::parse_fnt(*font_bytes);
    if (!fnt) return fnt.error().to_error();

    ResolvedMovie out{PreparedMovie{std::move(definition), header.frame_count, header.frame_period_us, header.has_audio,
                                    kelva_text::bitmap_font::font_from_fnt(*fnt)},
                      std::move(*location)};
    if (auto valid = out.movie.validate(); !valid) return valid.error();
    return out;
}

Result<LocatedMovie> movie_source(const std::filesystem::path& install_root, std::uint32_t index) {
    auto root = source::is_install(install_root);
    if (!root) return root.error();
    auto installed = source::index_install(install::GameInstall{*root});
    if (!installed) return installed.error();
    auto resolved = resolve_movie(*installed, index);
    if (!resolved) return resolved.error();
    if (const auto* file = std::get_if<InstallMovie>(&resolved->location))
        return LocatedMovie{std::move(resolved->movie), MovieFile{*root / file->name}};
    const auto& on_disc = std::get<DiscMovie>(resolved->location);
    const std::filesystem::path parent = root->parent_path();
    if (parent.empty() || parent == *root) return Error("movie: install has no parent");
    if (on_disc.image.size() < 5 || on_disc.image.compare(0, 5, "disc/") != 0) return Error("movie: invalid disc path");
    std::string member = resolved->movie.definition.name;
    return LocatedMovie{std::move(resolved->movie), MovieOnDisc{parent / on_disc.image.substr(5), std::move(member)}};
}

Result<MovieAudio> extract_movie_audio(std::span<const std::uint8_t> movie, std::uint8_t mask) {
    auto stream = kelva_media::packets::PacketStream::open(std::make_unique<SpanSource>(movie),
                                                           static_cast<std::uint8_t>(mask & 0x7F));
    if (!stream) return stream.error();
    MovieAudio out;
    out.format = stream->decoder().audio_info();
    const std::uint8_t kept = mask & out.format.present & 0x7F;
    if (kept == 0) return out;
    const std::uint32_t frames = stream->decoder().frame_count();
    for (std::uint32_t i = 1; i <= frames; ++i) {
        auto more = stream->next_packet();
        if (!more) return more.error();
        if (!*more) return Error(fmt::format("missing movie packet {}", i));
        for (std::size_t k = 0; k < 7; ++k) {
            if (!(kept & (1u << k))) continue;
            const auto pcm = stream->decoder().audio_data(k);
            if (pcm.size() > source::kWholeReadLimit - out.pcm[k].size())
                return Error(fmt::format("movie audio track {} larger than {} bytes", k, source::kWholeReadLimit));
            out.pcm[k].insert(out.pcm[k].end(), pcm.begin(), pcm.end());
        }
    }
    return out;
}

std::string movie_document(const PreparedMovie& movie) { return kelva_base::json::to_compact(movie); }

Status export_movies(const install::GameInstall& install, const std::filesystem::path& cache_root) {
    const std::filesystem::path menu_path = install.root / "MENU.INI";
    auto menu = kelva_base::read_file_if_exists(menu_path);
    if (!menu) return menu.error();
    if (!*menu) return Error(fmt::format("{}: No such file or directory", menu_path.string()), "Io", std::nullopt);
    auto page = olvex::import::menu_ini::parse_menu_page(**menu, 3);
    if (!page) return page.error();

    const std::filesystem::path folder = cache_root / "movies";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error(fmt::format("create {}: {}", folder.string(), ec.message()), "Io", std::nullopt);

    for (const auto& entry : page->entries) {
        if (entry.action < static_cast<std::int32_t>(kFirstMovieAction) ||
            entry.action > static_cast<std::int32_t>(kLastMovieAction))
            continue;
        const std::uint32_t n = static_cast<std::uint32_t>(entry.action) - kFirstMovieAction;
        auto located = movie_source(install.root, n);
        if (!located) return located.error();
        const PreparedMovie& movie = located->movie;
        auto stream = open_movie_source(located->location);
        if (!stream) return stream.error();
        auto bytes = read_whole_movie(**stream);
        if (!bytes) return bytes.error();

        std::optional<std::vector<std::uint8_t>> wav;
        if (movie.has_audio) {
            auto made = [&]() -> Result<std::vector<std::uint8_t>> {
                auto audio = extract_movie_audio(*bytes, 1);
                if (!audio) return audio.error();
                if (!(audio->format.present & 1)) return Error("no first audio track");
                return kelva_media::pcm_to_wav(audio->pcm[0], audio->format.rate[0], audio->format.channels[0],
                                               audio->format.bits[0]);
            }();
            if (!made) return made.error().context(fmt::format("movie {}: audio export", movie.definition.name));
            wav = std::move(*made);
        }
        const std::string stem = std::to_string(n);
        if (auto s = source::write_if_changed(folder / (stem + ".smk"), *bytes); !s) return s;
        if (wav)
            if (auto s = source::write_if_changed(folder / (stem + ".wav"), *wav); !s) return s;
        const std::string document = movie_document(movie);
        if (auto s = source::write_if_changed(
                folder / (stem + ".movie"),
                std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
            !s)
            return s;
    }
    return {};
}

}  // namespace kelva_assets::startup
