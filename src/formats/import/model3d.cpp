#include "formats/import/model3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/bytes.hpp"
#include "formats/import/lossy_text.hpp"

namespace olvex::import::model3d {

namespace {

using kelva_base::fits;
using kelva_base::load_f32le;
using kelva_base::load_i16le;
using kelva_base::load_i32le;
using kelva_base::load_u16le;
using kelva_base::load_u32le;

constexpr const char* kWhat = "3D model file";

// An offset is usable when below both the data length and the largest u32.
bool in_range(Bytes data, std::uint64_t offset) {
    return offset < std::min<std::uint64_t>(data.size(), 0xFFFFFFFFull);
}

float scaled(std::int32_t value) { return static_cast<float>(value) / 256.0f; }

ParseFailure end_of_input(Bytes rest, std::size_t needed = 0) { return ParseFailure::end_of_input(rest, needed); }

ParseFailure failed_check(std::size_t unread) {
    ParseFailure f;
    f.kind = ParseFailure::Kind::Failure;
    f.code = ParseFailure::Code::FailedCheck;
    f.unread = unread;
    return f;
}

bool is_long_layout(Model3dVersion version) {
    return version == Model3dVersion::V40 || version == Model3dVersion::V50;
}

bool is_software(Model3dVersion version) {
    return version == Model3dVersion::V26 || version == Model3dVersion::V27;
}

// Number of whole records of `size` bytes at `offset`, at most `count`.
std::uint64_t records_that_fit(Bytes data, std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
    if (offset > data.size()) return 0;
    return std::min<std::uint64_t>(count, (data.size() - offset) / size);
}

// The packed normal: three signed 10-bit fields, each divided by 256.
float ten_bit(std::uint32_t field) {
    const std::int32_t v = field >= 512 ? std::int32_t(field) - 1024 : std::int32_t(field);
    return static_cast<float>(v) / 256.0f;
}

class PointBudget {
public:
    explicit PointBudget(std::size_t input) : left_(std::max(input * kFramePointsPerByte, kFramePointsFloor)) {}
    bool take(std::uint64_t points) {
        if (points > left_) return false;
        left_ -= points;
        return true;
    }

private:
    std::uint64_t left_;
};

// Builds a trace line only when a sink listens: `make` returns the text.
class Tracer {
public:
    explicit Tracer(const TraceSink& sink) : sink_(sink) {}
    template <class Make>
    void operator()(Make&& make) const {
        if (sink_) sink_(kTraceTarget, make());
    }

private:
    const TraceSink& sink_;
};

// "[76, 34, 2e, 30]": up to `limit` bytes as two-digit lower-case hexadecimal.
std::string hex_list(Bytes bytes, std::size_t limit) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t n = std::min(bytes.size(), limit);
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) out += ", ";
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    out += ']';
    return out;
}

std::string hex(std::uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*x", digits, static_cast<unsigned>(value));
    return buf;
}

// Fixed decimals, rounding half to even on the exact value; NaN and the
// infinities are written as "NaN", "inf" and "-inf".
std::string fixed(float value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    return buf;
}

std::string point_text(const Vec3& p, int decimals) {
    return "(" + fixed(p[0], decimals) + ", " + fixed(p[1], decimals) + ", " + fixed(p[2], decimals) + ")";
}

// The failure of a record of 4-byte fields starting at `record` that runs off
// the end: it fails at its first field that no longer fits.
ParseFailure record_failure(Bytes data, std::uint64_t record) {
    const std::uint64_t left = data.size() - record;
    return end_of_input(data.subspan(record + left / 4 * 4), 4 - left % 4);
}

// Traces a section of points read at `offset`: the first five, the record
// that did not fit when fewer than `count` were read, and the total.
void trace_points(const Tracer& trace, Bytes data, std::uint64_t offset, std::uint64_t count,
                  const std::vector<Vec3>& points, const char* label, const char* failure, const char* plural,
                  int decimals) {
    for (std::size_t i = 0; i < std::min<std::size_t>(points.size(), 5); ++i)
        trace([&] { return std::string(label) + " " + std::to_string(i) + ": " + point_text(points[i], decimals); });
    if (points.size() < count) {
        trace([&] {
            return std::string(label) + " " + std::to_string(points.size()) + ": " + failure + ": " +
                   record_failure(data, offset + 12 * points.size()).diagnostic();
        });
    }
    trace([&] { return "Successfully parsed " + std::to_string(points.size()) + " " + plural; });
}

OlvexError budget_error(std::size_t input) {
    return OlvexError::parse(std::string("Failed to parse ") + kWhat + ": frame lists exceed " +
                             std::to_string(std::max(input * kFramePointsPerByte, kFramePointsFloor)) + " points");
}

}  // namespace

std::array<std::uint32_t, 16> Model3dHeader::words() const {
    return {load_u32le(version.data()), vertex_count,     face_count,          radius,
            num_frames,                 frame_data_offset, normal_index_count, subobject_offset,
            subobject_count,            word36,            normal_index_offset, vertex_normal_offset,
            vertex_offset,              face_normal_offset, word56,             face_data_offset};
}

std::string model_version_text(const Model3dHeader& header) {
    return lossy::utf8_trim_nul(header.version);
}

Model3dVersion model_version(const Model3dHeader& header) {
    const std::string text = model_version_text(header);
    if (text == "v2.6") return Model3dVersion::V26;
    if (text == "v2.7") return Model3dVersion::V27;
    if (text == "v4.0") return Model3dVersion::V40;
    if (text == "v5.0") return Model3dVersion::V50;
    return Model3dVersion::Unknown;
}

const char* version_name(Model3dVersion version) {
    switch (version) {
        case Model3dVersion::V26: return "V26";
        case Model3dVersion::V27: return "V27";
        case Model3dVersion::V40: return "V40";
        case Model3dVersion::V50: return "V50";
        case Model3dVersion::Unknown: return "Unknown";
    }
    return "Unknown";
}

std::string texture_data_diagnostic(const TextureData& texture) {
    if (const auto* t = std::get_if<TextureRef>(&texture)) {
        return "Texture { texture_id: " + std::to_string(t->texture_id) +
               ", image_id: " + std::to_string(t->image_id) + " }";
    }
    return "SolidColor(" + std::to_string(std::get<SolidColor>(texture).index) + ")";
}

TextureData decode_texture_long(std::uint32_t m) {
    if (m >= 0xFFF00000u) return SolidColor{static_cast<std::uint8_t>((m >> 8) & 0xFF)};
    const std::uint32_t n = m >> 8;
    const std::uint32_t b = m & 0xFF;
    const std::uint32_t t = n - 4000000u;  // wraps below 4 000 000
    const std::uint32_t d = (t / 250u) % 40u;
    const std::uint32_t e = t - 250u * d;
    const std::uint32_t f = (e / 1000u) % 100u;
    const std::uint32_t id = d + f + (e - 1000u * f) / 4000u;
    return TextureRef{static_cast<std::uint16_t>(id), static_cast<std::uint8_t>(10u * (b / 40u) + b % 10u)};
}

TextureData decode_texture_short(std::uint16_t m) {
    if (m & 0x7FFF00u) return TextureRef{static_cast<std::uint16_t>(m >> 7), static_cast<std::uint8_t>(m & 0x7F)};
    return SolidColor{static_cast<std::uint8_t>(m & 0xFF)};
}

FrameKind frame_kind_from_code(std::uint32_t code) {
    switch (code) {
        case 0: return FrameCode0{};
        case 2: return FrameCode2{};
        case 18: return FrameCode18{};
        case 4: return FrameAbsolute{};
        case 8: return FrameCode8{};
        default: return FrameUnknown{code};
    }
}

std::string ParseFailure::diagnostic() const {
    const char* code_text = code == Code::EndOfInput ? "end of input" : "failed check";
    switch (kind) {
        case Kind::Incomplete: return "Incomplete(" + std::to_string(needed) + " bytes needed)";
        case Kind::Error:
            return std::string("Error(") + code_text + ", " + std::to_string(unread) + " bytes unread)";
        case Kind::Failure:
            return std::string("Failure(") + code_text + ", " + std::to_string(unread) + " bytes unread)";
    }
    return {};
}

OlvexError low_level_parse_error(const ParseFailure& failure) {
    const char* code_text = failure.code == ParseFailure::Code::EndOfInput ? "end of input" : "failed check";
    switch (failure.kind) {
        case ParseFailure::Kind::Incomplete:
            return OlvexError::parse("incomplete input: " + std::to_string(failure.needed));
        case ParseFailure::Kind::Error: return OlvexError::parse(std::string("parse error: ") + code_text);
        case ParseFailure::Kind::Failure: return OlvexError::parse(std::string("parse failure: ") + code_text);
    }
    return OlvexError::parse("parse error");
}

Parsed<HeaderAndRest> parse_model3d_header(Bytes bytes) {
    if (bytes.size() < 64) return end_of_input(bytes, 64 - bytes.size());
    HeaderAndRest out;
    Model3dHeader& h = out.header;
    std::memcpy(h.version.data(), bytes.data(), 4);
    std::uint32_t w[16];
    for (int i = 1; i < 16; ++i) w[i] = load_u32le(bytes.data() + 4 * i);
    h.vertex_count = w[1];
    h.face_count = w[2];
    h.radius = w[3];
    h.num_frames = w[4];
    h.frame_data_offset = w[5];
    h.normal_index_count = w[6];
    h.subobject_offset = w[7];
    h.subobject_count = w[8];
    h.word36 = w[9];
    h.normal_index_offset = w[10];
    h.vertex_normal_offset = w[11];
    h.vertex_offset = w[12];
    h.face_normal_offset = w[13];
    h.word56 = w[14];
    h.face_data_offset = w[15];
    if (std::memcmp(h.version.data(), "v2.6", 4) == 0 || std::memcmp(h.version.data(), "v2.7", 4) == 0) {
        // The software versions store these three words in other places.
        h.vertex_normal_offset = w[6];
        h.normal_index_offset = w[11];
        h.normal_index_count = 0;
    }
    out.rest = bytes.subspan(64);
    return out;
}

Parsed<FaceAndRest> parse_model_face(Bytes at, Model3dVersion version, const TraceSink& sink) {
    const Tracer trace(sink);
    const bool long_layout = is_long_layout(version);
    std::size_t pos = 0;
    auto need = [&](std::size_t n) { return fits(at, pos, n); };
    auto fail = [&](std::size_t n) -> ParseFailure { return end_of_input(at.subspan(pos), n); };

    FaceAndRest out;
    Face& face = out.face;
    trace([&] { return "Starting face data parsing, first 16 bytes: " + hex_list(at, 16); });
    if (!need(1)) return fail(1);
    face.vertex_count = at[pos++];
    trace([&] { return "Read vertex_count: " + std::to_string(face.vertex_count); });
    if (long_layout) {
        if (!need(5)) return fail(5);
        face.tex_hi = at[pos];
        const std::uint32_t raw = load_u32le(at.data() + pos + 1);
        trace([&] { return "v4.0/5.0 texture fields: tex_hi=0x" + hex(face.tex_hi, 2) + ", raw=0x" + hex(raw, 8); });
        face.texture_data = decode_texture_long(raw);
        pos += 5;
    } else {
        if (!need(3)) return fail(3);
        face.tex_hi = at[pos];
        const std::uint16_t raw = load_u16le(at.data() + pos + 1);
        trace([&] {
            return "v2.6/2.7 texture fields: u1=0x" + hex(face.tex_hi, 2) + ", texture_data=0x" + hex(raw, 4) +
                   ", raw=0x" + hex(raw, 8);
        });
        face.texture_data = decode_texture_short(raw);
        pos += 3;
    }
    trace([&] { return "Parsed texture_data: " + texture_data_diagnostic(face.texture_data); });
    if (!need(4)) return fail(4);
    pos += 4;
    std::uint32_t u = 0, v = 0;
    face.corners.reserve(face.vertex_count);
    for (unsigned k = 0; k < face.vertex_count; ++k) {
        trace([&] {
            return "Parsing face vertex " + std::to_string(k) + ", remaining bytes: " + hex_list(at.subspan(pos), 12);
        });
        if (!need(8)) return fail(8);
        const std::uint32_t ref = load_u32le(at.data() + pos);
        const std::int16_t du = load_i16le(at.data() + pos + 4);
        const std::int16_t dv = load_i16le(at.data() + pos + 6);
        const std::uint32_t index = long_layout ? ref : ref / 12u;
        trace([&] {
            return "Raw vertex_index: " + std::to_string(ref) + " (0x" + hex(ref, 8) + "), adjusted: " +
                   std::to_string(index) + ", u: " + std::to_string(du) + ", v: " + std::to_string(dv);
        });
        u += static_cast<std::uint32_t>(static_cast<std::int32_t>(du));
        v += static_cast<std::uint32_t>(static_cast<std::int32_t>(dv));
        pos += 8;
        face.corners.push_back(FaceVertex{index, static_cast<std::int32_t>(u), static_cast<std::int32_t>(v)});
    }
    out.rest = at.subspan(pos);
    return out;
}

std::vector<Face> parse_model_faces(Bytes bytes, std::uint32_t face_count, std::uint32_t offset,
                                    Model3dVersion version, const TraceSink& sink) {
    const Tracer trace(sink);
    std::vector<Face> faces;
    if (!in_range(bytes, offset)) return faces;
    Bytes rest = bytes.subspan(offset);
    while (faces.size() < face_count) {
        const std::size_t i = faces.size();
        if (rest.size() < 20) {
            trace([&] {
                return "Face " + std::to_string(i) + ": Not enough data (" + std::to_string(rest.size()) +
                       " bytes remaining)";
            });
            break;
        }
        auto parsed = parse_model_face(rest, version, sink);
        if (const auto* failure = std::get_if<ParseFailure>(&parsed)) {
            trace([&] { return "Face " + std::to_string(i) + ": Failed to parse face data: " + failure->diagnostic(); });
            break;
        }
        auto& ok = std::get<FaceAndRest>(parsed);
        trace([&] {
            return "Face " + std::to_string(i) + ": vertex_count=" + std::to_string(ok.face.vertex_count) +
                   ", tex_hi=" + std::to_string(ok.face.tex_hi) +
                   ", texture_data=" + texture_data_diagnostic(ok.face.texture_data);
        });
        faces.push_back(std::move(ok.face));
        rest = ok.rest;
    }
    trace([&] { return "Successfully parsed " + std::to_string(faces.size()) + " faces"; });
    return faces;
}

std::vector<Vec3> read_scaled_points(Bytes bytes, std::uint64_t offset, std::uint32_t count) {
    std::vector<Vec3> points;
    const std::uint64_t n = records_that_fit(bytes, offset, count, 12);
    points.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t* p = bytes.data() + offset + 12 * i;
        points.push_back({scaled(load_i32le(p)), scaled(load_i32le(p + 4)), scaled(load_i32le(p + 8))});
    }
    return points;
}

Parsed<std::array<std::uint32_t, 3>> read_three_words(Bytes bytes) {
    if (bytes.size() < 12) return end_of_input(bytes, 12 - bytes.size());
    return std::array<std::uint32_t, 3>{load_u32le(bytes.data()), load_u32le(bytes.data() + 4),
                                        load_u32le(bytes.data() + 8)};
}

namespace {

// The animated software models: a directory, 12- or 16-byte entries, and
// frames that are either absolute or compressed against a reference frame.
std::variant<Model3d, ParseFailure, OlvexError> parse_software_frames(Bytes data, const Model3dHeader& h,
                                                                      Model3dVersion version, const TraceSink& sink) {
    const std::uint64_t vc = h.vertex_count;
    const std::uint64_t fc = h.face_count;
    const std::uint64_t dir = h.frame_data_offset;
    if (!fits(data, dir, 24)) return failed_check(data.size());
    const std::uint8_t* d = data.data() + dir;
    const std::uint32_t entries_offset = load_u32le(d);
    const bool compressed = (d[12] & 1) != 0;
    const std::uint16_t reference = load_u16le(d + 14);
    const std::uint8_t shift = d[23] & 31;
    const std::uint64_t entry_size = compressed ? 12 : 16;
    if (!fits(data, entries_offset, entry_size * h.num_frames)) return failed_check(data.size());
    if (compressed && reference >= h.num_frames) return failed_check(data.size());

    Model3d model;
    model.header = h;
    model.version = version;
    for (std::uint64_t j = 0; j < h.num_frames; ++j) {
        const std::uint8_t* e = data.data() + entries_offset + entry_size * j;
        FrameEntry entry;
        if (compressed) {
            entry.kind = FrameCompressed{shift, reference};
        } else {
            entry.kind = FrameAbsolute{};
        }
        entry.vertex_offset = load_u32le(e);
        entry.normal_offset = load_u32le(e + 4);
        entry.extra = load_u32le(e + 8);
        model.frame_entries.push_back(entry);
    }

    std::vector<std::int32_t> base;
    if (compressed) {
        const std::uint64_t vo = model.frame_entries[reference].vertex_offset;
        if (!fits(data, vo, 12 * vc)) return failed_check(data.size());
        base.resize(3 * vc);
        for (std::uint64_t i = 0; i < 3 * vc; ++i) base[i] = load_i32le(data.data() + vo + 4 * i);
    }

    PointBudget budget(data.size());
    for (std::uint64_t j = 0; j < model.frame_entries.size(); ++j) {
        const FrameEntry& entry = model.frame_entries[j];
        std::vector<Vec3> vertices;
        if (compressed && j != reference) {
            const std::uint64_t vo = entry.vertex_offset;
            if (!fits(data, vo, 6 * vc)) return failed_check(data.size());
            vertices.reserve(vc);
            for (std::uint64_t i = 0; i < vc; ++i) {
                Vec3 point;
                for (int k = 0; k < 3; ++k) {
                    const std::int32_t delta = load_i16le(data.data() + vo + 6 * i + 2 * k);
                    const std::uint32_t value =
                        (static_cast<std::uint32_t>(delta) << shift) + static_cast<std::uint32_t>(base[3 * i + k]);
                    point[k] = scaled(static_cast<std::int32_t>(value));
                }
                vertices.push_back(point);
            }
        } else {
            if (!fits(data, entry.vertex_offset, 12 * vc)) return failed_check(data.size());
            vertices = read_scaled_points(data, entry.vertex_offset, h.vertex_count);
        }
        std::vector<Vec3> normals;
        const std::uint64_t no = entry.normal_offset;
        if (compressed) {
            if (!fits(data, no, 4 * fc)) return failed_check(data.size());
            normals.reserve(fc);
            for (std::uint64_t i = 0; i < fc; ++i) {
                const std::uint32_t w = load_u32le(data.data() + no + 4 * i);
                normals.push_back({ten_bit((w >> 20) & 0x3FF), ten_bit((w >> 10) & 0x3FF), ten_bit(w & 0x3FF)});
            }
        } else {
            if (!fits(data, no, 12 * fc)) return failed_check(data.size());
            normals = read_scaled_points(data, no, h.face_count);
        }
        // One frame is at most the size of the file; the budget bounds the sum.
        if (!budget.take(vc + fc)) return budget_error(data.size());
        model.frame_vertices.push_back(std::move(vertices));
        model.frame_normals.push_back(std::move(normals));
    }

    model.faces = parse_model_faces(data, h.face_count, h.face_data_offset, version, sink);
    if (model.faces.size() != fc) return failed_check(data.size());
    if (!model.frame_vertices.empty()) {
        model.vertices = model.frame_vertices.front();
        model.face_normals = model.frame_normals.front();
    }
    return model;
}

std::variant<Model3d, OlvexError> parse_main(Bytes data, const Model3dHeader& h, Model3dVersion version,
                                             const TraceSink& sink) {
    const Tracer trace(sink);
    Model3d model;
    model.header = h;
    model.version = version;

    for (std::uint64_t i = 0; i < h.num_frames; ++i) {
        const std::uint64_t off = std::uint64_t(h.frame_data_offset) + 16 * i;
        if (!fits(data, off, 16)) break;
        const std::uint8_t* e = data.data() + off;
        model.frame_entries.push_back(
            FrameEntry{frame_kind_from_code(load_u32le(e + 12)), load_u32le(e), load_u32le(e + 4), load_u32le(e + 8)});
    }
    trace([&] {
        return "Parsed " + std::to_string(model.frame_entries.size()) +
               " frame data entries (num_frames=" + std::to_string(h.num_frames) + ")";
    });

    model.faces = parse_model_faces(data, h.face_count, h.face_data_offset, version, sink);
    if (in_range(data, h.vertex_offset)) {
        model.vertices = read_scaled_points(data, h.vertex_offset, h.vertex_count);
        trace_points(trace, data, h.vertex_offset, h.vertex_count, model.vertices, "Vertex", "Failed to parse vertex",
                     "vertices", 2);
    }
    if (in_range(data, h.face_normal_offset)) {
        model.face_normals = read_scaled_points(data, h.face_normal_offset, h.face_count);
        trace_points(trace, data, h.face_normal_offset, h.face_count, model.face_normals, "Normal",
                     "Failed to parse normal", "face normals", 2);
    }

    if (h.normal_index_offset != 0 && in_range(data, h.normal_index_offset)) {
        const std::uint64_t n = records_that_fit(data, h.normal_index_offset, h.normal_index_count, 4);
        model.normal_indices.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i)
            model.normal_indices.push_back(load_u32le(data.data() + h.normal_index_offset + 4 * i));
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 5); ++i)
            trace([&] { return "Normal index " + std::to_string(i) + ": " + std::to_string(model.normal_indices[i]); });
        if (n < h.normal_index_count) {
            trace([&] {
                return "Normal index " + std::to_string(n) + ": Failed to parse: " +
                       record_failure(data, h.normal_index_offset + 4 * n).diagnostic();
            });
        }
        trace([&] { return "Successfully parsed " + std::to_string(n) + " normal indices"; });
    }

    const std::uint32_t base = is_software(version) ? 0 : h.vertex_normal_offset;
    if (base != 0) {
        std::uint64_t wanted = 0;
        for (std::uint32_t& index : model.normal_indices) {
            index = index >= base ? (index - base) / 12u : kNoNormal;
            if (index != kNoNormal) wanted = std::max<std::uint64_t>(wanted, std::uint64_t(index) + 1);
        }
        if (in_range(data, base)) {
            const std::uint64_t n = std::min<std::uint64_t>((data.size() - base) / 12, wanted);
            model.vertex_normals.reserve(n);
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint8_t* p = data.data() + base + 12 * i;
                model.vertex_normals.push_back({load_f32le(p), load_f32le(p + 4), load_f32le(p + 8)});
            }
            // The count is cut to the data, so no record here can run short.
            for (std::size_t i = 0; i < std::min<std::size_t>(n, 5); ++i) {
                trace([&] {
                    return "Vertex normal " + std::to_string(i) + ": " + point_text(model.vertex_normals[i], 4);
                });
            }
            trace([&] { return "Successfully parsed " + std::to_string(n) + " vertex normals"; });
        }
    }

    if (!model.frame_entries.empty()) {
        const FrameKind& first = model.frame_entries.front().kind;
        const bool code0 = std::holds_alternative<FrameCode0>(first);
        const bool long_layout = is_long_layout(version);
        const bool all_absolute = std::holds_alternative<FrameAbsolute>(first) || (long_layout && code0);
        const double step = std::holds_alternative<FrameCode18>(first) ? 1.0 : 1.0 / 256.0;
        PointBudget budget(data.size());
        for (std::size_t m = 0; m < model.frame_entries.size(); ++m) {
            const FrameEntry& entry = model.frame_entries[m];
            std::vector<Vec3> vertices;
            if (m == 0 || all_absolute) {
                if (!budget.take(records_that_fit(data, entry.vertex_offset, h.vertex_count, 12)))
                    return budget_error(data.size());
                vertices = read_scaled_points(data, entry.vertex_offset, h.vertex_count);
            } else {
                const std::vector<Vec3>& frame0 = model.frame_vertices.front();
                const std::uint64_t read = records_that_fit(data, entry.vertex_offset, h.vertex_count, 6);
                const std::uint64_t n = std::min<std::uint64_t>(read, frame0.size());
                if (!budget.take(n)) return budget_error(data.size());
                vertices.reserve(n);
                for (std::uint64_t i = 0; i < n; ++i) {
                    const std::uint8_t* p = data.data() + entry.vertex_offset + 6 * i;
                    Vec3 point;
                    for (int k = 0; k < 3; ++k) {
                        const double delta = load_i16le(p + 2 * k);
                        point[k] = static_cast<float>(static_cast<double>(frame0[i][k]) - delta * step);
                    }
                    vertices.push_back(point);
                }
            }
            std::vector<Vec3> normals;
            if (long_layout && code0) {
                if (entry.normal_offset != 0 && entry.normal_offset <= data.size()) {
                    if (!budget.take(records_that_fit(data, entry.normal_offset, h.face_count, 12)))
                        return budget_error(data.size());
                    normals = read_scaled_points(data, entry.normal_offset, h.face_count);
                }
            } else if (m > 0 && entry.normal_offset != 0) {
                const std::uint64_t n = records_that_fit(data, entry.normal_offset, h.face_count, 4);
                if (!budget.take(n)) return budget_error(data.size());
                normals.reserve(n);
                for (std::uint64_t i = 0; i < n; ++i) {
                    const std::uint32_t w = load_u32le(data.data() + entry.normal_offset + 4 * i);
                    normals.push_back({ten_bit(w & 0x3FF), ten_bit((w >> 10) & 0x3FF), ten_bit((w >> 20) & 0x3FF)});
                }
            }
            model.frame_vertices.push_back(std::move(vertices));
            model.frame_normals.push_back(std::move(normals));
        }
    }
    return model;
}

OlvexError model_failure(Bytes data, const ParseFailure& failure) {
    const bool software = data.size() >= 64 && (std::memcmp(data.data(), "v2.6", 4) == 0 ||
                                                std::memcmp(data.data(), "v2.7", 4) == 0);
    if (software) {
        return OlvexError::parse(std::string("Failed to parse software ") + kWhat +
                                 ": invalid or incomplete animation directory, positions, normals or faces (" +
                                 failure.diagnostic() + ")");
    }
    return OlvexError::parse(std::string("Failed to parse ") + kWhat + ": " + failure.diagnostic());
}

}  // namespace

OlvexResult<Model3d> parse_model3d(Bytes data, const TraceSink& sink) {
    const Tracer trace(sink);
    trace([&] { return "First 128 bytes of file: " + hex_list(data, 128); });
    auto header = parse_model3d_header(data);
    if (auto* failure = std::get_if<ParseFailure>(&header)) return model_failure(data, *failure);
    const Model3dHeader& h = std::get<HeaderAndRest>(header).header;
    const Model3dVersion version = model_version(h);
    trace([&] {
        return std::string("Parsing 3D file - Version: ") + version_name(version) +
               ", Vertices: " + std::to_string(h.vertex_count) + ", Faces: " + std::to_string(h.face_count);
    });
    if (is_software(version) && h.num_frames != 0) {
        auto result = parse_software_frames(data, h, version, sink);
        if (auto* failure = std::get_if<ParseFailure>(&result)) return model_failure(data, *failure);
        if (auto* error = std::get_if<OlvexError>(&result)) return std::move(*error);
        return std::move(std::get<Model3d>(result));
    }
    auto result = parse_main(data, h, version, sink);
    if (auto* error = std::get_if<OlvexError>(&result)) return std::move(*error);
    return std::move(std::get<Model3d>(result));
}

OlvexResult<std::vector<ModelSubobject>> parse_model_subobjects(Bytes data) {
    auto header = parse_model3d_header(data);
    if (auto* failure = std::get_if<ParseFailure>(&header)) return low_level_parse_error(*failure);
    const Model3dHeader& h = std::get<HeaderAndRest>(header).header;
    const Model3dVersion version = model_version(h);
    std::vector<ModelSubobject> out;
    if (is_software(version) || h.subobject_count == 0) return out;
    const bool v50 = std::memcmp(h.version.data(), "v5.0", 4) == 0;
    if (!v50 && std::memcmp(h.version.data(), "v4.0", 4) != 0)
        return OlvexError::parse("model subobjects: unsupported version");
    const OlvexError invalid = OlvexError::parse("model subobjects: invalid offset, count or face reference");

    std::vector<std::uint64_t> face_starts;
    std::uint64_t pos = h.face_data_offset;
    for (std::uint32_t i = 0; i < h.face_count; ++i) {
        if (pos >= data.size()) return invalid;
        face_starts.push_back(pos);
        pos += 10 + 8 * std::uint64_t(data[pos]);
        if (pos > data.size()) return invalid;
    }
    if (h.subobject_offset == 0 || h.subobject_offset > data.size()) return invalid;

    Bytes rest = data.subspan(h.subobject_offset);
    for (std::uint32_t s = 0; s < h.subobject_count; ++s) {
        if (rest.size() < 18) return low_level_parse_error(end_of_input(rest, 18 - rest.size()));
        ModelSubobject sub;
        sub.x = load_i32le(rest.data());
        sub.y = load_i32le(rest.data() + 4);
        sub.z = load_i32le(rest.data() + 8);
        sub.radius = load_u32le(rest.data() + 12);
        const std::uint16_t refs = load_u16le(rest.data() + 16);
        rest = rest.subspan(18);
        if (v50) {
            auto words = read_three_words(rest);
            if (auto* failure = std::get_if<ParseFailure>(&words)) return low_level_parse_error(*failure);
            Vec3 extra;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t bits = std::get<std::array<std::uint32_t, 3>>(words)[k];
                std::memcpy(&extra[k], &bits, 4);
                if (!std::isfinite(extra[k])) return invalid;
            }
            sub.extra = extra;
            rest = rest.subspan(12);
        }
        for (std::uint16_t r = 0; r < refs; ++r) {
            if (rest.size() < 6) return low_level_parse_error(end_of_input(rest, 6 - rest.size()));
            const std::uint32_t face_offset = load_u32le(rest.data());
            const std::uint16_t face_ref = load_u16le(rest.data() + 4);
            rest = rest.subspan(6);
            const std::uint32_t index = face_ref >> 2;
            if ((face_ref & 3) != 0 || index >= face_starts.size() || face_offset != face_starts[index]) return invalid;
            sub.face_indices.push_back(static_cast<std::uint16_t>(index));
        }
        out.push_back(std::move(sub));
    }
    return out;
}

}  // namespace olvex::import::model3d
