// labels: models
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "fixtures/model3d_writer.hpp"
#include "fixtures/rob_writer.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/rob.hpp"

// Every allocation of this program is counted, so a test can tell whether a
// call built any text.
namespace {
std::atomic<std::size_t> g_allocations{0};
}

// Kept out of line so that the compiler does not pair a visible malloc or
// free with a new-expression at the call site.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace olvex::import::model3d;
using namespace kelva_fixtures;
namespace w = kelva_fixtures::model_word;
using Lines = std::vector<std::string>;

constexpr std::uint32_t kOutOfRange = 0xFFFFFFFFu;

// Collects the lines and checks that each carries the reader's target.
struct Recorder {
    Lines lines;
    TraceSink sink() {
        return [this](std::string_view target, std::string_view message) {
            EXPECT_EQ(target, "olvex::import::model3d::parser");
            lines.emplace_back(message);
        };
    }
};

// The expected first line, written out independently of the reader.
std::string first_line(const ByteVec& bytes) {
    std::string out = "First 128 bytes of file: [";
    for (std::size_t i = 0; i < bytes.size() && i < 128; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : ", %02x", bytes[i]);
        out += buf;
    }
    return out + "]";
}

ByteVec concat(ByteVec a, const ByteVec& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// v4.0: two frame entries, six vertices, three face normals, vertex normals
// with NaN, an infinity and negative zero, three normal indices, and two faces
// followed by 19 bytes (too few for the third face).
ByteVec main_model() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ModelWriter writer("v4.0");
    const std::uint32_t entries = writer.append(encode_words({96, 0, 0, 4, 96, 0, 0, 4}));
    const std::uint32_t vertices = writer.append(encode_points({{256, 512, -256},
                                                                {1, -1, 0},
                                                                {32, 96, 160},
                                                                {-32, 2147483647, -2147483647 - 1},
                                                                {1280, 0, 0},
                                                                {2560, 0, 0}}));
    const std::uint32_t normals = writer.append(encode_points({{0, 0, 256}, {128, -128, 64}, {0, 0, 0}}));
    const std::uint32_t base = writer.append(encode_floats({{0.5f, 0.12345f, -inf}, {nan, -0.0f, 1.0f}}));
    const std::uint32_t indices = writer.append(encode_words({204, 216, 200}));
    const std::uint32_t faces = writer.append(
        concat(encode_face(FaceFields{0x0A, 0xFFF01234u, {{5, 3, -1}}}, true),
               encode_face(FaceFields{0xFF, ((4000000u + 250 * 9) << 8) | 0x29, {{1, -2, 4}, {0x12345678, 0, 0}}},
                           true)));
    writer.append(ByteVec(19, 0));
    EXPECT_EQ(vertices, 96u);
    EXPECT_EQ(base, 204u);
    writer.word(w::kVertexCount, 6).word(w::kFaceCount, 3).word(w::kNumFrames, 2).word(w::kFrameData, entries);
    writer.word(w::kVertexOffset, vertices).word(w::kFaceNormalOffset, normals).word(w::kVertexNormalOffset, base);
    writer.word(w::kNormalIndexCount, 3).word(w::kNormalIndexOffset, indices).word(w::kFaceData, faces);
    return writer.bytes();
}

// v2.6 without frames (the main path): four vertices, a good face and a face
// that claims five corners but is cut inside its second.
ByteVec software_main_model() {
    ModelWriter writer("v2.6");
    const std::uint32_t vertices = writer.append(encode_points({{256, 0, 0}, {0, 256, 0}, {0, 0, 256}, {0, 0, 0}}));
    ByteVec broken = encode_face(FaceFields{0, 0x0045, {{0, 0, 0}, {12, 1, 1}}, 5}, false);
    broken.resize(20);
    const std::uint32_t faces = writer.append(concat(encode_face(FaceFields{7, 0x0123, {{36, 3, -1}}}, false), broken));
    writer.word(w::kVertexCount, 4).word(w::kFaceCount, 3).word(w::kVertexOffset, vertices);
    writer.word(w::kFaceNormalOffset, kOutOfRange).word(w::kFaceData, faces);
    return writer.bytes();
}

// v2.7 with one absolute frame; 148 bytes, so the first line stops at 128.
ByteVec animated_software_model(std::uint32_t entries_offset_override = 0) {
    ModelWriter writer("v2.7");
    const std::uint32_t vertex = writer.append(encode_points({{256, 0, 0}}));
    const std::uint32_t normal = writer.append(encode_points({{0, 0, 256}}));
    const std::uint32_t entries = writer.append(encode_words({vertex, normal, 0, 0}));
    ByteVec dir(24, 0);
    patch_u32le(dir, 0, entries_offset_override != 0 ? entries_offset_override : entries);
    const std::uint32_t directory = writer.append(dir);
    const std::uint32_t faces = writer.append(encode_face(FaceFields{0, 0x45, {{24, 0, 0}}}, false));
    writer.append(ByteVec(4, 0));
    writer.word(w::kVertexCount, 1).word(w::kFaceCount, 1).word(w::kNumFrames, 1);
    writer.word(w::kFrameData, directory).word(w::kFaceData, faces);
    return writer.bytes();
}

// A model whose only section in range is `section`, which ends the file.
ByteVec one_section_model(const char* version, int offset_word, const ByteVec& section,
                          std::initializer_list<std::pair<int, std::uint32_t>> words) {
    ModelWriter writer(version);
    for (int word : {w::kVertexOffset, w::kFaceNormalOffset, w::kFaceData}) writer.word(word, kOutOfRange);
    writer.word(offset_word, writer.append(section));
    for (const auto& [word, value] : words) writer.word(word, value);
    return writer.bytes();
}

ByteVec cut(ByteVec bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

TEST(Model3dTrace, LinesOfEachPath) {
    struct Case {
        const char* what;
        ByteVec bytes;
        bool ok;
        Lines rest;  // the lines after the first one
    };
    ByteVec header_only = ModelWriter("v4.0").bytes();
    const Case cases[] = {
        {"63 bytes", ByteVec(63, 0xA5), false, {}},
        {"empty input", ByteVec{}, false, {}},
        {"header only: offsets 0 are in range",
         header_only,
         true,
         {"Parsing 3D file - Version: V40, Vertices: 0, Faces: 0", "Parsed 0 frame data entries (num_frames=0)",
          "Successfully parsed 0 faces", "Successfully parsed 0 vertices", "Successfully parsed 0 face normals"}},
        {"v4.0 with every section",
         main_model(),
         true,
         {
             "Parsing 3D file - Version: V40, Vertices: 6, Faces: 3",
             "Parsed 2 frame data entries (num_frames=2)",
             "Starting face data parsing, first 16 bytes: [01, 0a, 34, 12, f0, ff, 00, 00, 00, 00, 05, 00, 00, 00, "
             "03, 00]",
             "Read vertex_count: 1",
             "v4.0/5.0 texture fields: tex_hi=0x0a, raw=0xfff01234",
             "Parsed texture_data: SolidColor(18)",
             "Parsing face vertex 0, remaining bytes: [05, 00, 00, 00, 03, 00, ff, ff, 02, ff, 29, ca]",
             "Raw vertex_index: 5 (0x00000005), adjusted: 5, u: 3, v: -1",
             "Face 0: vertex_count=1, tex_hi=10, texture_data=SolidColor(18)",
             "Starting face data parsing, first 16 bytes: [02, ff, 29, ca, 11, 3d, 00, 00, 00, 00, 01, 00, 00, 00, "
             "fe, ff]",
             "Read vertex_count: 2",
             "v4.0/5.0 texture fields: tex_hi=0xff, raw=0x3d11ca29",
             "Parsed texture_data: Texture { texture_id: 9, image_id: 11 }",
             "Parsing face vertex 0, remaining bytes: [01, 00, 00, 00, fe, ff, 04, 00, 78, 56, 34, 12]",
             "Raw vertex_index: 1 (0x00000001), adjusted: 1, u: -2, v: 4",
             "Parsing face vertex 1, remaining bytes: [78, 56, 34, 12, 00, 00, 00, 00, 00, 00, 00, 00]",
             "Raw vertex_index: 305419896 (0x12345678), adjusted: 305419896, u: 0, v: 0",
             "Face 1: vertex_count=2, tex_hi=255, texture_data=Texture { texture_id: 9, image_id: 11 }",
             "Face 2: Not enough data (19 bytes remaining)",
             "Successfully parsed 2 faces",
             "Vertex 0: (1.00, 2.00, -1.00)",
             "Vertex 1: (0.00, -0.00, 0.00)",
             "Vertex 2: (0.12, 0.38, 0.62)",  // ties round to even
             "Vertex 3: (-0.12, 8388608.00, -8388608.00)",
             "Vertex 4: (5.00, 0.00, 0.00)",
             "Successfully parsed 6 vertices",
             "Normal 0: (0.00, 0.00, 1.00)",
             "Normal 1: (0.50, -0.50, 0.25)",
             "Normal 2: (0.00, 0.00, 0.00)",
             "Successfully parsed 3 face normals",
             "Normal index 0: 204",
             "Normal index 1: 216",
             "Normal index 2: 200",
             "Successfully parsed 3 normal indices",
             "Vertex normal 0: (0.5000, 0.1235, -inf)",
             "Vertex normal 1: (NaN, -0.0000, 1.0000)",
             "Successfully parsed 2 vertex normals",
         }},
        {"v2.6 without frames, a face cut short",
         software_main_model(),
         true,
         {
             "Parsing 3D file - Version: V26, Vertices: 4, Faces: 3",
             "Parsed 0 frame data entries (num_frames=0)",
             "Starting face data parsing, first 16 bytes: [01, 07, 23, 01, 00, 00, 00, 00, 24, 00, 00, 00, 03, 00, "
             "ff, ff]",
             "Read vertex_count: 1",
             "v2.6/2.7 texture fields: u1=0x07, texture_data=0x0123, raw=0x00000123",
             "Parsed texture_data: Texture { texture_id: 2, image_id: 35 }",
             "Parsing face vertex 0, remaining bytes: [24, 00, 00, 00, 03, 00, ff, ff, 05, 00, 45, 00]",
             "Raw vertex_index: 36 (0x00000024), adjusted: 3, u: 3, v: -1",
             "Face 0: vertex_count=1, tex_hi=7, texture_data=Texture { texture_id: 2, image_id: 35 }",
             "Starting face data parsing, first 16 bytes: [05, 00, 45, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, "
             "00, 00]",
             "Read vertex_count: 5",
             "v2.6/2.7 texture fields: u1=0x00, texture_data=0x0045, raw=0x00000045",
             "Parsed texture_data: SolidColor(69)",
             "Parsing face vertex 0, remaining bytes: [00, 00, 00, 00, 00, 00, 00, 00, 0c, 00, 00, 00]",
             "Raw vertex_index: 0 (0x00000000), adjusted: 0, u: 0, v: 0",
             "Parsing face vertex 1, remaining bytes: [0c, 00, 00, 00]",
             "Face 1: Failed to parse face data: Error(end of input, 4 bytes unread)",
             "Successfully parsed 1 faces",
             "Vertex 0: (1.00, 0.00, 0.00)",
             "Vertex 1: (0.00, 1.00, 0.00)",
             "Vertex 2: (0.00, 0.00, 1.00)",
             "Vertex 3: (0.00, 0.00, 0.00)",
             "Successfully parsed 4 vertices",
         }},
        {"v2.7 with frames",
         animated_software_model(),
         true,
         {
             "Parsing 3D file - Version: V27, Vertices: 1, Faces: 1",
             "Starting face data parsing, first 16 bytes: [01, 00, 45, 00, 00, 00, 00, 00, 18, 00, 00, 00, 00, 00, "
             "00, 00]",
             "Read vertex_count: 1",
             "v2.6/2.7 texture fields: u1=0x00, texture_data=0x0045, raw=0x00000045",
             "Parsed texture_data: SolidColor(69)",
             "Parsing face vertex 0, remaining bytes: [18, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00]",
             "Raw vertex_index: 24 (0x00000018), adjusted: 2, u: 0, v: 0",
             "Face 0: vertex_count=1, tex_hi=0, texture_data=SolidColor(69)",
             "Successfully parsed 1 faces",
         }},
        {"v2.7 with a broken animation directory",
         animated_software_model(1000),
         false,
         {"Parsing 3D file - Version: V27, Vertices: 1, Faces: 1"}},
        {"vertices cut inside a record",
         one_section_model("v5.0", w::kVertexOffset, cut(encode_points({{256, 0, 0}, {0, 0, 0}, {9, 9, 9}}), 5),
                           {{w::kVertexCount, 3}}),
         true,
         {"Parsing 3D file - Version: V50, Vertices: 3, Faces: 0", "Parsed 0 frame data entries (num_frames=0)",
          "Vertex 0: (1.00, 0.00, 0.00)", "Vertex 1: (0.00, 0.00, 0.00)",
          "Vertex 2: Failed to parse vertex: Error(end of input, 3 bytes unread)", "Successfully parsed 2 vertices"}},
        {"face normals cut after a field",
         one_section_model("v4.0", w::kFaceNormalOffset, cut(encode_points({{0, 0, -256}, {1, 1, 1}}), 8),
                           {{w::kFaceCount, 2}}),
         true,
         {"Parsing 3D file - Version: V40, Vertices: 0, Faces: 2", "Parsed 0 frame data entries (num_frames=0)",
          "Normal 0: (0.00, 0.00, -1.00)", "Normal 1: Failed to parse normal: Error(end of input, 0 bytes unread)",
          "Successfully parsed 1 face normals"}},
        {"normal indices cut, no vertex normal base",
         one_section_model("v4.0", w::kNormalIndexOffset, cut(encode_words({7, 8, 9}), 2),
                           {{w::kNormalIndexCount, 4}}),
         true,
         {"Parsing 3D file - Version: V40, Vertices: 0, Faces: 0", "Parsed 0 frame data entries (num_frames=0)",
          "Normal index 0: 7", "Normal index 1: 8", "Normal index 2: Failed to parse: Error(end of input, 2 bytes unread)",
          "Successfully parsed 2 normal indices"}},
        {"frame entries cut",
         one_section_model("v4.0", w::kFrameData, encode_words({0, 0, 0, 4, 0, 0, 0}), {{w::kNumFrames, 1000}}),
         true,
         {"Parsing 3D file - Version: V40, Vertices: 0, Faces: 0",
          "Parsed 1 frame data entries (num_frames=1000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        auto traced = parse_model3d(c.bytes, recorder.sink());
        ASSERT_EQ(traced.ok(), c.ok);
        Lines expected{first_line(c.bytes)};
        expected.insert(expected.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(recorder.lines, expected);

        // The sink changes nothing else.
        auto plain = parse_model3d(c.bytes);
        ASSERT_EQ(plain.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(plain.error().message(), traced.error().message());
            continue;
        }
        EXPECT_EQ(plain->faces, traced->faces);
        EXPECT_EQ(plain->frame_entries, traced->frame_entries);
        EXPECT_EQ(plain->vertices, traced->vertices);
        EXPECT_EQ(plain->face_normals, traced->face_normals);
        EXPECT_EQ(plain->normal_indices, traced->normal_indices);
        EXPECT_EQ(plain->frame_vertices, traced->frame_vertices);
        EXPECT_EQ(plain->frame_normals, traced->frame_normals);
        EXPECT_EQ(plain->header, traced->header);
        ASSERT_EQ(plain->vertex_normals.size(), traced->vertex_normals.size());
        for (std::size_t i = 0; i < plain->vertex_normals.size(); ++i)  // bit for bit: NaN is not equal to itself
            EXPECT_EQ(std::memcmp(&plain->vertex_normals[i], &traced->vertex_normals[i], sizeof(Vec3)), 0);
    }
}

TEST(Model3dTrace, FirstLineHexLists) {
    ByteVec counting(200);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = std::uint8_t(i);
    struct Case {
        ByteVec bytes;
        std::string line;
    };
    const Case cases[] = {
        {{}, "First 128 bytes of file: []"},
        {{0x00, 0xAB, 0x7F, 0x10}, "First 128 bytes of file: [00, ab, 7f, 10]"},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        (void)parse_model3d(c.bytes, recorder.sink());
        ASSERT_EQ(recorder.lines.size(), 1u);
        EXPECT_EQ(recorder.lines[0], c.line);
    }
    Recorder recorder;
    (void)parse_model3d(counting, recorder.sink());
    ASSERT_FALSE(recorder.lines.empty());
    const std::string& line = recorder.lines[0];
    EXPECT_EQ(line.rfind("First 128 bytes of file: [00, 01, 02, ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 9), ", 7e, 7f]");
    EXPECT_EQ(line.size(), std::string("First 128 bytes of file: []").size() + 128 * 2 + 127 * 2);
}

TEST(Model3dTrace, SingleFacesStopTracingWhereTheyFail) {
    struct Case {
        const char* what;
        ByteVec bytes;
        Model3dVersion version;
        bool ok;
        Lines lines;
    };
    const Case cases[] = {
        {"empty", {}, Model3dVersion::V40, false, {"Starting face data parsing, first 16 bytes: []"}},
        {"count only",
         {0x03},
         Model3dVersion::V50,
         false,
         {"Starting face data parsing, first 16 bytes: [03]", "Read vertex_count: 3"}},
        {"cut in the skipped bytes",
         {0x00, 0x01, 0x00, 0x00, 0xF0, 0xFF, 0x00},
         Model3dVersion::V40,
         false,
         {"Starting face data parsing, first 16 bytes: [00, 01, 00, 00, f0, ff, 00]", "Read vertex_count: 0",
          "v4.0/5.0 texture fields: tex_hi=0x01, raw=0xfff00000", "Parsed texture_data: SolidColor(0)"}},
        {"no corners, unknown version uses the short layout",
         {0x00, 0x02, 0x81, 0x01, 0x00, 0x00, 0x00, 0x00},
         Model3dVersion::Unknown,
         true,
         {"Starting face data parsing, first 16 bytes: [00, 02, 81, 01, 00, 00, 00, 00]", "Read vertex_count: 0",
          "v2.6/2.7 texture fields: u1=0x02, texture_data=0x0181, raw=0x00000181",
          "Parsed texture_data: Texture { texture_id: 3, image_id: 1 }"}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        auto parsed = parse_model_face(c.bytes, c.version, recorder.sink());
        EXPECT_EQ(std::holds_alternative<FaceAndRest>(parsed), c.ok) << c.what;
        EXPECT_EQ(recorder.lines, c.lines) << c.what;
    }

    // A face list whose offset is out of range says nothing; one with nothing to read says so.
    const ByteVec face = encode_face(FaceFields{0, 0, {{0, 0, 0}, {1, 0, 0}}}, true);
    Recorder outside;
    EXPECT_TRUE(parse_model_faces(face, 1, std::uint32_t(face.size()), Model3dVersion::V40, outside.sink()).empty());
    EXPECT_TRUE(outside.lines.empty());
    Recorder none;
    EXPECT_TRUE(parse_model_faces(face, 0, 0, Model3dVersion::V40, none.sink()).empty());
    EXPECT_EQ(none.lines, Lines{"Successfully parsed 0 faces"});
}

TEST(Model3dTrace, NoTextIsBuiltWithoutASink) {
    const ByteVec bytes = main_model();
    std::size_t lines = 0, long_lines = 0;
    // Counts without allocating; lines longer than the short-string buffer
    // need at least one allocation each to build.
    const TraceSink counting = [&](std::string_view, std::string_view message) {
        ++lines;
        if (message.size() > 15) ++long_lines;
    };
    const TraceSink empty;

    std::size_t start = g_allocations;
    auto plain = parse_model3d(bytes);
    const std::size_t without = g_allocations - start;
    start = g_allocations;
    auto with_empty = parse_model3d(bytes, empty);
    const std::size_t with_empty_sink = g_allocations - start;
    start = g_allocations;
    auto traced = parse_model3d(bytes, counting);
    const std::size_t with = g_allocations - start;

    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(with_empty.ok());
    ASSERT_TRUE(traced.ok());
    EXPECT_GT(long_lines, 30u);
    EXPECT_EQ(with_empty_sink, without);
    EXPECT_GE(with, without + long_lines) << "without a sink: " << without << ", with one: " << with;
}

TEST(Model3dTrace, RobModelsPassTheSinkOn) {
    using namespace olvex::import::rob;
    RobFields layout;
    layout.segments = {RobSegmentFields{"good", 0, software_main_model()}, RobSegmentFields{"bad", 0, ByteVec(10, 1)},
                     RobSegmentFields{"skip", 5, main_model()}, RobSegmentFields{"also", 0, animated_software_model()}};
    const ByteVec rob = write_rob(layout);

    Recorder through_rob;
    auto models = parse_rob_with_models(rob, nullptr, through_rob.sink());
    ASSERT_TRUE(models.ok());
    EXPECT_EQ(models->models.size(), 2u);

    // The same lines as reading each model segment on its own, in segment order.
    Lines expected;
    for (const RobSegment& segment : models->archive.segments) {
        Recorder one;
        (void)segment_model(segment, one.sink());
        expected.insert(expected.end(), one.lines.begin(), one.lines.end());
    }
    EXPECT_EQ(through_rob.lines, expected);
    std::size_t firsts = 0;
    for (const std::string& line : through_rob.lines) firsts += line.rfind("First 128 bytes of file: ", 0) == 0;
    EXPECT_EQ(firsts, 3u);  // the broken segment still says what it starts with; the skipped one says nothing

    Recorder direct;
    (void)parse_model3d(software_main_model(), direct.sink());
    Recorder segment;
    (void)segment_model(models->archive.segments[0], segment.sink());
    EXPECT_EQ(segment.lines, direct.lines);
}

}  // namespace
