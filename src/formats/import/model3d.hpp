#pragma once
// Reader of the game's binary 3D models (.3d and .3dc files and the model data
// embedded in ROB archives), every version: v2.6, v2.7, v4.0 and v5.0.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::model3d {

using Bytes = std::span<const std::uint8_t>;
using Vec3 = std::array<float, 3>;

// Receives the reader's trace-level log lines: the log target and the finished
// text. Callers hand one over only while trace logging is on for the target;
// without one no trace text is built.
using TraceSink = std::function<void(std::string_view target, std::string_view message)>;
inline constexpr std::string_view kTraceTarget = "olvex::import::model3d::parser";

// The 64-byte header: the version bytes and fifteen words, after the remap of
// the software versions. Field names follow the words' meaning in v4.0/v5.0.
struct Model3dHeader {
    std::array<std::uint8_t, 4> version{};
    std::uint32_t vertex_count = 0;
    std::uint32_t face_count = 0;
    std::uint32_t radius = 0;  // 24.8 fixed point
    std::uint32_t num_frames = 0;
    std::uint32_t frame_data_offset = 0;
    std::uint32_t normal_index_count = 0;
    std::uint32_t subobject_offset = 0;
    std::uint32_t subobject_count = 0;
    std::uint32_t word36 = 0;
    std::uint32_t normal_index_offset = 0;
    std::uint32_t vertex_normal_offset = 0;
    std::uint32_t vertex_offset = 0;
    std::uint32_t face_normal_offset = 0;
    std::uint32_t word56 = 0;
    std::uint32_t face_data_offset = 0;

    // The sixteen little-endian words as they would be stored (word 0 the version).
    std::array<std::uint32_t, 16> words() const;
    bool operator==(const Model3dHeader&) const = default;
};

enum class Model3dVersion : std::uint8_t { V26, V27, V40, V50, Unknown };

// The version bytes as text (invalid UTF-8 replaced, NULs trimmed at both ends).
std::string model_version_text(const Model3dHeader& header);
Model3dVersion model_version(const Model3dHeader& header);
// The variant's name, e.g. "V40".
const char* version_name(Model3dVersion version);

struct TextureRef {
    std::uint16_t texture_id = 0;
    std::uint8_t image_id = 0;
    bool operator==(const TextureRef&) const = default;
};
struct SolidColor {
    std::uint8_t index = 0;
    bool operator==(const SolidColor&) const = default;
};
// A face's texture: an image of a texture bank, or a palette colour.
using TextureData = std::variant<TextureRef, SolidColor>;
// "Texture { texture_id: 3, image_id: 1 }" or "SolidColor(69)".
std::string texture_data_diagnostic(const TextureData& texture);

// The raw texture field decoded by version layout.
TextureData decode_texture_long(std::uint32_t raw);
TextureData decode_texture_short(std::uint16_t raw);

struct FaceVertex {
    std::uint32_t vertex_index = 0;
    std::int32_t u = 0;  // running sums of the corner steps
    std::int32_t v = 0;
    bool operator==(const FaceVertex&) const = default;
};

struct Face {
    std::vector<FaceVertex> corners;
    TextureData texture_data = SolidColor{};
    std::uint8_t vertex_count = 0;
    std::uint8_t tex_hi = 0;  // called u1 in the software versions
    bool operator==(const Face&) const = default;
};

struct FrameCode0 { bool operator==(const FrameCode0&) const = default; };
struct FrameCode2 { bool operator==(const FrameCode2&) const = default; };
struct FrameCode18 { bool operator==(const FrameCode18&) const = default; };
struct FrameAbsolute { bool operator==(const FrameAbsolute&) const = default; };
struct FrameCompressed {
    std::uint8_t shift = 0;
    std::uint16_t reference = 0;
    bool operator==(const FrameCompressed&) const = default;
};
struct FrameCode8 { bool operator==(const FrameCode8&) const = default; };
struct FrameUnknown {
    std::uint32_t code = 0;
    bool operator==(const FrameUnknown&) const = default;
};
using FrameKind =
    std::variant<FrameCode0, FrameCode2, FrameCode18, FrameAbsolute, FrameCompressed, FrameCode8, FrameUnknown>;
FrameKind frame_kind_from_code(std::uint32_t code);

// One frame entry. In the file an entry is 16 bytes (three words and the code)
// in v4.0/v5.0 and 12 or 16 bytes in the software versions; the code becomes the kind.
struct FrameEntry {
    FrameKind kind = FrameCode0{};
    std::uint32_t vertex_offset = 0;
    std::uint32_t normal_offset = 0;
    std::uint32_t extra = 0;
    bool operator==(const FrameEntry&) const = default;
};

inline constexpr std::uint32_t kNoNormal = 0xFFFFFFFFu;

struct Model3d {
    std::vector<FrameEntry> frame_entries;
    std::vector<Face> faces;
    std::vector<Vec3> vertices;
    std::vector<Vec3> face_normals;
    std::vector<std::uint32_t> normal_indices;  // kNoNormal after rebasing means none
    std::vector<Vec3> vertex_normals;
    std::vector<std::vector<Vec3>> frame_vertices;
    std::vector<std::vector<Vec3>> frame_normals;
    Model3dHeader header;
    Model3dVersion version = Model3dVersion::Unknown;
};

struct ModelSubobject {
    std::vector<std::uint16_t> face_indices;
    std::int32_t x = 0, y = 0, z = 0;  // 24.8 fixed point
    std::uint32_t radius = 0;          // 24.8 fixed point
    std::optional<Vec3> extra;         // v5.0 only
    bool operator==(const ModelSubobject&) const = default;
};

// The low-level reader's failure.
struct ParseFailure {
    enum class Kind : std::uint8_t { Incomplete, Error, Failure };
    enum class Code : std::uint8_t { EndOfInput, FailedCheck };
    Kind kind = Kind::Error;
    Code code = Code::EndOfInput;
    std::size_t needed = 0;     // bytes still needed (Incomplete)
    std::size_t unread = 0;     // length of the unread input where it failed
    // E.g. "Error(end of input, 12 bytes unread)".
    std::string diagnostic() const;
    bool operator==(const ParseFailure&) const = default;

    // The input ran out with `rest` unread and `needed` more bytes wanted.
    static ParseFailure end_of_input(std::span<const std::uint8_t> rest, std::size_t needed = 0) {
        ParseFailure f;
        f.kind = Kind::Error;
        f.code = Code::EndOfInput;
        f.needed = needed;
        f.unread = rest.size();
        return f;
    }
};
OlvexError low_level_parse_error(const ParseFailure& failure);

template <class T>
using Parsed = std::variant<T, ParseFailure>;

// Safety bound on the frame lists: entries may point at the same data, so the
// points of all frames together may not exceed this many per byte of input
// (with a floor for small files).
inline constexpr std::size_t kFramePointsPerByte = 4;
inline constexpr std::size_t kFramePointsFloor = 1u << 22;

OlvexResult<Model3d> parse_model3d(Bytes bytes, const TraceSink& trace = {});
OlvexResult<std::vector<ModelSubobject>> parse_model_subobjects(Bytes bytes);

// Steps of the reader.
struct HeaderAndRest {
    Model3dHeader header;
    Bytes rest;
};
Parsed<HeaderAndRest> parse_model3d_header(Bytes bytes);
std::vector<Face> parse_model_faces(Bytes bytes, std::uint32_t face_count, std::uint32_t offset,
                                    Model3dVersion version, const TraceSink& trace = {});
struct FaceAndRest {
    Face face;
    Bytes rest;
};
Parsed<FaceAndRest> parse_model_face(Bytes at_face, Model3dVersion version, const TraceSink& trace = {});
std::vector<Vec3> read_scaled_points(Bytes bytes, std::uint64_t offset, std::uint32_t count);
Parsed<std::array<std::uint32_t, 3>> read_three_words(Bytes bytes);

}  // namespace olvex::import::model3d
