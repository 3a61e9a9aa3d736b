#pragma once
// The movie document's records, the rules a prepared movie must keep, and
// the byte stream over a movie wherever the install holds it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "assets/source/byte_stream.hpp"
#include "base/error.hpp"
#include "base/json_record.hpp"
#include "media/packets.hpp"
#include "text/bitmap_font.hpp"

namespace kelva_assets::startup {

struct MovieSubtitle {
    bool always = false;
    std::uint32_t start = 0;  // first frame, from 1
    std::uint32_t stop = 0;   // frame the line ends at; above start
    std::string text;         // ASCII
    bool operator==(const MovieSubtitle&) const = default;
};

struct MovieDefinition {
    std::string name;
    std::vector<std::uint32_t> keys;  // skip points, frames from 1, strictly increasing
    std::vector<MovieSubtitle> subtitles;
    bool operator==(const MovieDefinition&) const = default;
};

struct PreparedMovie {
    MovieDefinition definition;
    std::uint32_t frames = 0;
    std::uint32_t frame_micros = 0;
    bool has_audio = false;
    kelva_text::bitmap_font::Font font;
    bool operator==(const PreparedMovie&) const = default;

    // "movie {name}: invalid frame count/timing", "... invalid skip points" or
    // "... invalid subtitle font/text", the first rule broken deciding.
    kelva_base::Status validate() const;
};

// A plain file of the install.
struct MovieFile {
    std::filesystem::path path;
    bool operator==(const MovieFile&) const = default;
};

// A file in the root directory of the CD image.
struct MovieOnDisc {
    std::filesystem::path image;
    std::string member;
    bool operator==(const MovieOnDisc&) const = default;
};

using MovieLocation = std::variant<MovieFile, MovieOnDisc>;

// The movie's bytes, read through an 8192-byte buffer. Failures to open carry
// "movie: {path}" (a file) or "movie {member}: {image}" (the CD image); the
// image reader's own failures pass unchanged. Nothing stays open on failure.
kelva_base::Result<std::unique_ptr<source::ByteStream>> open_movie_source(const MovieLocation& location);

// A forward stream as the packet reader's source.
class StreamByteSource final : public kelva_media::ByteSource {
public:
    explicit StreamByteSource(std::unique_ptr<source::ByteStream> stream) : stream_(std::move(stream)) {}
    kelva_base::Status read_exact(std::span<std::uint8_t> out) override { return stream_->read_exact(out); }

private:
    std::unique_ptr<source::ByteStream> stream_;
};

}  // namespace kelva_assets::startup

namespace kelva_base::json {

template <>
struct Record<kelva_assets::startup::MovieSubtitle> {
    using T = kelva_assets::startup::MovieSubtitle;
    static constexpr std::string_view name = "MovieSubtitle";
    static constexpr auto fields = std::make_tuple(field("always", &T::always), field("start", &T::start),
                                                   field("stop", &T::stop), field("text", &T::text));
};

template <>
struct Record<kelva_assets::startup::MovieDefinition> {
    using T = kelva_assets::startup::MovieDefinition;
    static constexpr std::string_view name = "MovieDefinition";
    static constexpr auto fields =
        std::make_tuple(field("name", &T::name), field("keys", &T::keys), field("subtitles", &T::subtitles));
};

}  // namespace kelva_base::json
