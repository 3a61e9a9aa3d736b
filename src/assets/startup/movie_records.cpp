#include "assets/startup/movie_records.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "assets/disc/cd_file_reader.hpp"
#include "assets/disc/image_reader.hpp"
#include "assets/disc/iso9660.hpp"

namespace kelva_assets::startup {

using kelva_base::Error;

kelva_base::Status PreparedMovie::validate() const {
    const std::string& name = definition.name;
    if (frames == 0 || frames == 0xFFFFFFFFu || frame_micros == 0)
        return Error(fmt::format("movie {}: invalid frame count/timing", name));
    const auto& keys = definition.keys;
    const bool in_range =
        std::all_of(keys.begin(), keys.end(), [&](std::uint32_t k) { return k >= 1 && k <= frames; });
    if (!in_range || std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) != keys.end())
        return Error(fmt::format("movie {}: invalid skip points", name));
    const auto bad_text = [&] { return Error(fmt::format("movie {}: invalid subtitle font/text", name)); };
    if (font.line_height == 0) return bad_text();
    for (const auto& glyph : font.glyphs)
        if (std::size_t{glyph.width} * glyph.height != glyph.pixels.size()) return bad_text();
    for (const auto& line : definition.subtitles) {
        if (std::any_of(line.text.begin(), line.text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; }))
            return bad_text();
        if (line.start == 0 || line.start >= line.stop) return bad_text();
    }
    return {};
}

namespace {

// A whole host file as a forward stream.
class HostFileStream final : public source::ByteStream {
public:
    explicit HostFileStream(disc::HostImageFile file) : file_(std::move(file)) {}
    kelva_base::Result<std::size_t> read(std::span<std::uint8_t> out) override {
        const std::uint64_t n = std::min<std::uint64_t>(out.size(), file_.size() - position_);
        if (n == 0) return std::size_t{0};
        if (auto s = file_.read_exact(out.first(static_cast<std::size_t>(n))); !s) return s.error();
        position_ += n;
        return static_cast<std::size_t>(n);
    }

private:
    disc::HostImageFile file_;
    std::uint64_t position_ = 0;
};

}  // namespace

kelva_base::Result<std::unique_ptr<source::ByteStream>> open_movie_source(const MovieLocation& location) {
    if (const auto* file = std::get_if<MovieFile>(&location)) {
        auto opened = disc::HostImageFile::open(file->path);
        if (!opened) return opened.error().context(fmt::format("movie: {}", file->path.string()));
        return std::unique_ptr<source::ByteStream>(std::make_unique<HostFileStream>(std::move(*opened)));
    }
    const auto& on_disc = std::get<MovieOnDisc>(location);
    auto opened = disc::HostImageFile::open(on_disc.image);
    if (!opened) return opened.error().context(fmt::format("movie {}: {}", on_disc.member, on_disc.image.string()));
    auto iso = disc::open_iso_image(*opened);
    if (!iso) return iso.error();
    auto extent = disc::read_iso_directory(*iso, on_disc.member);
    if (!extent) return extent.error();
    return std::unique_ptr<source::ByteStream>(std::make_unique<disc::CdFileReader>(*extent, std::move(*opened)));
}

}  // namespace kelva_assets::startup
