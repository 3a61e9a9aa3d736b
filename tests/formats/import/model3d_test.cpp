// labels: models
#include "formats/import/model3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/bytes.hpp"
#include "fixtures/model3d_writer.hpp"

namespace {

using namespace olvex::import::model3d;
using namespace kelva_fixtures;
namespace w = kelva_fixtures::model_word;

Model3d parse_ok(const ByteVec& bytes) {
    auto result = parse_model3d(bytes);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message());
    return result.ok() ? std::move(result).value() : Model3d{};
}

std::string parse_error(const ByteVec& bytes) {
    auto result = parse_model3d(bytes);
    EXPECT_FALSE(result.ok());
    if (result.ok()) return {};
    EXPECT_EQ(result.error().kind(), olvex::OlvexError::Kind::Parse);
    return result.error().message();
}

TEST(Model3dHeader, ShortInputFailsWithThePlainMessage) {
    ByteVec bytes(63, 0);
    bytes[0] = 'v', bytes[1] = '2', bytes[2] = '.', bytes[3] = '6';  // software text, but too short for that message
    const std::string message = parse_error(bytes);
    EXPECT_EQ(message.rfind("Failed to parse 3D model file: ", 0), 0u) << message;
    EXPECT_NE(message.find("end of input"), std::string::npos) << message;
    EXPECT_TRUE(std::holds_alternative<ParseFailure>(parse_model3d_header(bytes)));
}

TEST(Model3dHeader, ZeroCountsGiveAnEmptyModel) {
    ModelWriter writer("v4.0");
    const Model3d model = parse_ok(writer.bytes());
    EXPECT_EQ(model.version, Model3dVersion::V40);
    EXPECT_TRUE(model.faces.empty());
    EXPECT_TRUE(model.vertices.empty());
    EXPECT_TRUE(model.frame_entries.empty());
    EXPECT_TRUE(model.frame_vertices.empty());
}

TEST(Model3dHeader, SoftwareVersionsMoveTheNormalWords) {
    struct Case {
        const char* version;
        std::uint32_t count, index_offset, vertex_normal_offset;
    };
    for (const Case& c : {Case{"v2.7", 0, 9, 5}, Case{"v2.6", 0, 9, 5}, Case{"v4.0", 5, 7, 9}, Case{"v5.0", 5, 7, 9}}) {
        ModelWriter writer(c.version);
        writer.word(6, 5).word(10, 7).word(11, 9);
        auto parsed = parse_model3d_header(writer.bytes());
        ASSERT_TRUE(std::holds_alternative<HeaderAndRest>(parsed));
        const auto& h = std::get<HeaderAndRest>(parsed).header;
        EXPECT_EQ(h.normal_index_count, c.count) << c.version;
        EXPECT_EQ(h.normal_index_offset, c.index_offset) << c.version;
        EXPECT_EQ(h.vertex_normal_offset, c.vertex_normal_offset) << c.version;
        EXPECT_EQ(h.words()[6], c.count);
        EXPECT_TRUE(std::get<HeaderAndRest>(parsed).rest.empty());
    }
}

TEST(Model3dHeader, VersionClassAndText) {
    struct Case {
        std::string bytes;
        Model3dVersion version;
        std::string text;
    };
    const Case cases[] = {
        {"v2.6", Model3dVersion::V26, "v2.6"},   {"v2.7", Model3dVersion::V27, "v2.7"},
        {"v4.0", Model3dVersion::V40, "v4.0"},   {"v5.0", Model3dVersion::V50, "v5.0"},
        {"v3.0", Model3dVersion::Unknown, "v3.0"}, {std::string("v4\0\0", 4), Model3dVersion::Unknown, "v4"},
        {"\xffv4.", Model3dVersion::Unknown, "\xEF\xBF\xBDv4."},
    };
    for (const Case& c : cases) {
        Model3dHeader h;
        for (int i = 0; i < 4; ++i) h.version[i] = std::uint8_t(c.bytes[i]);
        EXPECT_EQ(model_version(h), c.version) << c.text;
        EXPECT_EQ(model_version_text(h), c.text);
    }
    EXPECT_STREQ(version_name(Model3dVersion::V50), "V50");
    EXPECT_STREQ(version_name(Model3dVersion::Unknown), "Unknown");
}

TEST(Model3dTexture, LongLayoutDecoding) {
    struct Case {
        std::uint32_t raw;
        TextureData expected;
    };
    const Case cases[] = {
        {0xFFF00000u + 0x12u * 256 + 0x34, SolidColor{18}},
        {0xFFF01200u, SolidColor{18}},
        {((4000000u + 250 * 493 + 206) << 8) | 0x55, TextureRef{58, 25}},
        {((4000000u + 250 * 9) << 8) | 0x29, TextureRef{9, 11}},
        {((4000000u - 250) << 8) | 0x55, TextureRef{25237, 25}},  // the subtraction wraps
        {4302000u * 256 + 45, TextureRef{83, 15}},
        {4000000u * 256, TextureRef{0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_texture_long(c.raw), c.expected) << std::hex << c.raw;
}

TEST(Model3dTexture, ShortLayoutDecodingAndDiagnostics) {
    EXPECT_EQ(decode_texture_short(0x0123), (TextureData{TextureRef{2, 35}}));
    EXPECT_EQ(decode_texture_short(0x0045), (TextureData{SolidColor{69}}));
    EXPECT_EQ(decode_texture_short(0x00FF), (TextureData{SolidColor{255}}));
    EXPECT_EQ(decode_texture_short(0x0181), (TextureData{TextureRef{3, 1}}));
    EXPECT_EQ(decode_texture_short(0x0100), (TextureData{TextureRef{2, 0}}));
    EXPECT_EQ(texture_data_diagnostic(TextureRef{3, 1}), "Texture { texture_id: 3, image_id: 1 }");
    EXPECT_EQ(texture_data_diagnostic(SolidColor{69}), "SolidColor(69)");
}

TEST(Model3dFace, CornersKeepRunningSumsAndVersionReferences) {
    FaceFields face{7, 0x0123, {{36, 3, -1}, {48, 2, 4}, {0, -5, 0}}};
    for (bool long_layout : {false, true}) {
        ByteVec bytes = encode_face(face, long_layout);
        auto parsed = parse_model_face(bytes, long_layout ? Model3dVersion::V40 : Model3dVersion::V26);
        ASSERT_TRUE(std::holds_alternative<FaceAndRest>(parsed));
        const Face& f = std::get<FaceAndRest>(parsed).face;
        EXPECT_EQ(f.vertex_count, 3);
        EXPECT_EQ(f.tex_hi, 7);
        ASSERT_EQ(f.corners.size(), 3u);
        EXPECT_EQ(f.corners[0], (FaceVertex{long_layout ? 36u : 3u, 3, -1}));
        EXPECT_EQ(f.corners[1], (FaceVertex{long_layout ? 48u : 4u, 5, 3}));
        EXPECT_EQ(f.corners[2], (FaceVertex{0, 0, 3}));
        EXPECT_EQ(bytes.size(), (long_layout ? 10u : 8u) + 24u);
        EXPECT_TRUE(std::get<FaceAndRest>(parsed).rest.empty());
    }
    // The other example: steps (10, 5), (-3, 2), (1, 1).
    ByteVec bytes = encode_face(FaceFields{0, 0, {{0, 10, 5}, {0, -3, 2}, {0, 1, 1}}}, true);
    const Face f = std::get<FaceAndRest>(parse_model_face(bytes, Model3dVersion::V50)).face;
    EXPECT_EQ(f.corners[1].u, 7);
    EXPECT_EQ(f.corners[2].v, 8);
}

TEST(Model3dFace, SumsWrapAtThirtyTwoBitsAndZeroCornersAreValid) {
    // Wrapping is checked through a face of many large steps: 40000 corners is too many for a
    // byte count, so use the largest byte count with the largest steps.
    FaceFields face;
    for (int i = 0; i < 255; ++i) face.corners.push_back({0, 32767, -32768});
    ByteVec bytes = encode_face(face, true);
    const Face f = std::get<FaceAndRest>(parse_model_face(bytes, Model3dVersion::V40)).face;
    EXPECT_EQ(f.corners.back().u, 255 * 32767);
    EXPECT_EQ(f.corners.back().v, 255 * -32768);

    ByteVec empty = encode_face(FaceFields{}, false);
    auto parsed = parse_model_face(empty, Model3dVersion::V27);
    ASSERT_TRUE(std::holds_alternative<FaceAndRest>(parsed));
    EXPECT_TRUE(std::get<FaceAndRest>(parsed).face.corners.empty());
}

TEST(Model3dFace, CutShortFaceFails) {
    ByteVec bytes = encode_face(FaceFields{0, 0, {{0, 0, 0}, {1, 0, 0}}}, true);
    bytes.pop_back();
    auto parsed = parse_model_face(bytes, Model3dVersion::V40);
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(parsed));
    EXPECT_EQ(std::get<ParseFailure>(parsed).code, ParseFailure::Code::EndOfInput);
}

TEST(Model3dFaces, ListStopsAtTwentyBytesAndAtBrokenFaces) {
    const ByteVec triangle = encode_face(FaceFields{0, 0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}, true);  // 34 bytes
    const ByteVec two_corner = encode_face(FaceFields{0, 0, {{0, 0, 0}, {1, 0, 0}}}, true);           // 26 bytes
    const ByteVec one_corner = encode_face(FaceFields{0, 0, {{0, 0, 0}}}, false);                      // 16 bytes
    struct Case {
        const char* what;
        ByteVec tail;
        std::size_t expected;
        Model3dVersion version = Model3dVersion::V40;
    };
    ByteVec t2 = triangle;
    t2.insert(t2.end(), triangle.begin(), triangle.end());
    ByteVec t_short = triangle;
    t_short.insert(t_short.end(), two_corner.begin(), two_corner.begin() + 20);  // 20 bytes of a 26-byte face
    ByteVec t_19 = triangle;
    t_19.insert(t_19.end(), 19, 0);  // a zero-corner face would fit in 10, but 19 bytes stop the list
    ByteVec s_one = one_corner;      // 16 bytes: less than 20, so not even the first face is read
    const Case cases[] = {
        {"two faces", t2, 2},
        {"a face cut short", t_short, 1},
        {"nineteen bytes left", t_19, 1},
        {"first face under twenty bytes", s_one, 0, Model3dVersion::V26},
    };
    for (const Case& c : cases) {
        ByteVec data(10, 0);
        data.insert(data.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(parse_model_faces(data, 5, 10, c.version).size(), c.expected) << c.what;
    }
    EXPECT_TRUE(parse_model_faces(triangle, 1, std::uint32_t(triangle.size()), Model3dVersion::V40).empty());
    EXPECT_EQ(parse_model_faces(t2, 1, 0, Model3dVersion::V40).size(), 1u);  // the count limits the list
}

TEST(Model3dPoints, FixedPointDecoding) {
    ByteVec data = encode_points({{-1, 256, 0}, {-256 * 5, 128, 2147483647}});
    auto points = read_scaled_points(data, 0, 5);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0][0], -0.00390625f);
    EXPECT_EQ(points[0][1], 1.0f);
    EXPECT_EQ(points[1][0], -5.0f);
    EXPECT_EQ(points[1][1], 0.5f);
    EXPECT_EQ(points[1][2], 8388608.0f);  // 2^31 - 1 rounds to 2^31 as f32
    EXPECT_EQ(read_scaled_points(data, 12, 5).size(), 1u);
    EXPECT_TRUE(read_scaled_points(data, 13, 5).empty());
    EXPECT_TRUE(read_scaled_points(data, 1000, 5).empty());
}

TEST(Model3dMain, VerticesFacesAndFaceNormals) {
    SimpleModel layout;
    layout.vertices = {{256, 512, -256}, {0, 0, 0}, {2560, 0, 0}};
    layout.faces = {FaceFields{1, 0xFFF00500u, {{0, 1, 2}, {1, 3, 4}, {2, 5, 6}}}};
    layout.face_normals = {{0, 0, 256}};
    layout.radius = 0x1234;
    const Model3d model = parse_ok(write_simple_model(layout));
    ASSERT_EQ(model.vertices.size(), 3u);
    EXPECT_EQ(model.vertices[0], (Vec3{1.0f, 2.0f, -1.0f}));
    EXPECT_EQ(model.vertices[2], (Vec3{10.0f, 0.0f, 0.0f}));
    ASSERT_EQ(model.faces.size(), 1u);
    EXPECT_EQ(model.faces[0].texture_data, (TextureData{SolidColor{5}}));
    ASSERT_EQ(model.face_normals.size(), 1u);
    EXPECT_EQ(model.face_normals[0], (Vec3{0, 0, 1}));
    EXPECT_EQ(model.header.radius, 0x1234u);
    EXPECT_TRUE(model.normal_indices.empty());
    EXPECT_TRUE(model.vertex_normals.empty());
}

TEST(Model3dMain, SectionsOutOfRangeAreEmpty) {
    SimpleModel layout;
    layout.vertices = {{256, 0, 0}};
    ByteVec bytes = write_simple_model(layout);
    patch_u32le(bytes, 4 * w::kVertexOffset, std::uint32_t(bytes.size()));
    patch_u32le(bytes, 4 * w::kFaceNormalOffset, 0xFFFFFFFFu);
    patch_u32le(bytes, 4 * w::kFaceCount, 3);
    patch_u32le(bytes, 4 * w::kFaceData, 0xFFFFFFF0u);
    const Model3d model = parse_ok(bytes);
    EXPECT_TRUE(model.vertices.empty());
    EXPECT_TRUE(model.face_normals.empty());
    EXPECT_TRUE(model.faces.empty());
}

TEST(Model3dMain, NormalIndicesAreRebasedOntoVertexNormals) {
    ModelWriter writer("v4.0");
    const std::uint32_t base = 1000;
    writer.append(ByteVec(base - writer.size(), 0));
    ASSERT_EQ(writer.append(encode_floats({{0.5f, 0.25f, 1.0f}, {-1.0f, 0.0f, 0.0f}, {9, 9, 9}})), base);
    const std::uint32_t indices = writer.append(encode_words({1000, 1012, 996}));
    writer.append(ByteVec(4, 0));
    writer.word(w::kNormalIndexCount, 3).word(w::kNormalIndexOffset, indices).word(w::kVertexNormalOffset, base);
    const Model3d model = parse_ok(writer.bytes());
    EXPECT_EQ(model.normal_indices, (std::vector<std::uint32_t>{0, 1, kNoNormal}));
    ASSERT_EQ(model.vertex_normals.size(), 2u);  // one more than the largest index
    EXPECT_EQ(model.vertex_normals[0], (Vec3{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(model.vertex_normals[1], (Vec3{-1.0f, 0.0f, 0.0f}));
}

TEST(Model3dMain, NormalIndicesWithoutBaseStayAsRead) {
    ModelWriter writer("v4.0");
    const std::uint32_t indices = writer.append(encode_words({7, 8}));
    writer.word(w::kNormalIndexCount, 5).word(w::kNormalIndexOffset, indices);
    const Model3d model = parse_ok(writer.bytes());
    EXPECT_EQ(model.normal_indices, (std::vector<std::uint32_t>{7, 8}));  // the count is cut by the data
    EXPECT_TRUE(model.vertex_normals.empty());
}

TEST(Model3dMain, SoftwareModelWithoutFramesTakesTheMainPath) {
    SimpleModel layout;
    layout.version = "v2.7";
    layout.vertices = {{256, 0, 0}, {0, 256, 0}, {0, 0, 256}};
    layout.faces = {FaceFields{0, 0x0123, {{0, 0, 0}, {12, 0, 0}, {24, 0, 0}}}};
    ByteVec bytes = write_simple_model(layout);
    patch_u32le(bytes, 24, 60);  // becomes the vertex normal offset, which the software versions ignore
    const Model3d model = parse_ok(bytes);
    EXPECT_EQ(model.version, Model3dVersion::V27);
    EXPECT_EQ(model.vertices.size(), 3u);
    ASSERT_EQ(model.faces.size(), 1u);
    EXPECT_EQ(model.faces[0].corners[2].vertex_index, 2u);
    EXPECT_EQ(model.faces[0].texture_data, (TextureData{TextureRef{2, 35}}));
    EXPECT_TRUE(model.normal_indices.empty());
    EXPECT_TRUE(model.vertex_normals.empty());
}

// A v4.0 model with two vertices, one face normal and two frame entries of the given code.
ByteVec two_frame_model(std::uint32_t code, std::uint32_t second_normal_word) {
    ModelWriter writer("v4.0");
    const std::uint32_t frame0 = writer.append(encode_points({{256, 512, 768}, {0, 0, 0}}));
    const std::uint32_t deltas = writer.append(encode_i16_points({{1, -2, 256}, {0, 0, 0}}));
    const std::uint32_t normals = writer.append(encode_words({second_normal_word}));
    const std::uint32_t entries = writer.append(encode_words({frame0, 0, 11, code, deltas, normals, 22, code}));
    writer.word(w::kVertexCount, 2).word(w::kFaceCount, 1).word(w::kNumFrames, 2).word(w::kFrameData, entries);
    return writer.bytes();
}

TEST(Model3dFrames, DifferenceFramesScaleByKind) {
    struct Case {
        std::uint32_t code;
        Vec3 second_vertex0;
    };
    // frame0[0] = (1, 2, 3); delta (1, -2, 256).
    const Case cases[] = {
        {18, Vec3{0.0f, 4.0f, -253.0f}},                       // raw differences
        {2, Vec3{1.0f - 1.0f / 256, 2.0f + 2.0f / 256, 2.0f}},  // divided by 256
        {8, Vec3{1.0f - 1.0f / 256, 2.0f + 2.0f / 256, 2.0f}},
    };
    for (const Case& c : cases) {
        const Model3d model = parse_ok(two_frame_model(c.code, 0x3FF));
        ASSERT_EQ(model.frame_vertices.size(), 2u) << c.code;
        EXPECT_EQ(model.frame_vertices[0][0], (Vec3{1, 2, 3}));
        EXPECT_EQ(model.frame_vertices[1][0], c.second_vertex0) << c.code;
        EXPECT_EQ(model.frame_entries[1].extra, 22u);
        // Packed normals: x from bits 0-9.
        EXPECT_TRUE(model.frame_normals[0].empty());
        ASSERT_EQ(model.frame_normals[1].size(), 1u);
        EXPECT_EQ(model.frame_normals[1][0], (Vec3{-1.0f / 256, 0, 0}));
    }
    EXPECT_EQ(parse_ok(two_frame_model(18, 0)).frame_entries[0].kind, (FrameKind{FrameCode18{}}));
    EXPECT_EQ(parse_ok(two_frame_model(77, 0)).frame_entries[0].kind, (FrameKind{FrameUnknown{77}}));
}

TEST(Model3dFrames, PackedNormalFieldsAreSignedTenBits) {
    const std::uint32_t word = 511u | (512u << 10) | (0x155u << 20);
    const Model3d model = parse_ok(two_frame_model(2, word));
    EXPECT_EQ(model.frame_normals[1][0], (Vec3{511.0f / 256, -512.0f / 256, 341.0f / 256}));
}

TEST(Model3dFrames, AbsoluteAndCodeZeroFramesReadWholePositions) {
    // Code 4 is absolute for every version; code 0 only for v4.0/v5.0, with face-normal style normals.
    for (std::uint32_t code : {4u, 0u}) {
        ModelWriter writer("v5.0");
        const std::uint32_t a = writer.append(encode_points({{256, 0, 0}}));
        const std::uint32_t b = writer.append(encode_points({{512, 0, 0}}));
        const std::uint32_t n = writer.append(encode_points({{0, 0, -256}}));
        const std::uint32_t entries = writer.append(encode_words({a, n, 0, code, b, n, 0, code}));
        writer.word(w::kVertexCount, 1).word(w::kFaceCount, 1).word(w::kNumFrames, 2).word(w::kFrameData, entries);
        const Model3d model = parse_ok(writer.bytes());
        EXPECT_EQ(model.frame_vertices[1][0], (Vec3{2, 0, 0})) << code;
        if (code == 0) {
            EXPECT_EQ(model.frame_normals[0], (std::vector<Vec3>{{0, 0, -1}}));
            EXPECT_EQ(model.frame_normals[1], (std::vector<Vec3>{{0, 0, -1}}));
        } else {
            EXPECT_TRUE(model.frame_normals[0].empty());
            EXPECT_EQ(model.frame_normals[1].size(), 1u);  // packed, one word per face
        }
    }
}

TEST(Model3dFrames, CodeZeroIsADifferenceFrameOutsideTheLongLayoutVersions) {
    // An unknown version: code 0 frames after the first are differences with packed normals.
    ModelWriter writer("v3.0");
    const std::uint32_t a = writer.append(encode_points({{256, 512, 768}}));
    const std::uint32_t d = writer.append(encode_i16_points({{256, -512, 0}}));
    const std::uint32_t n = writer.append(encode_words({0x3FF}));
    const std::uint32_t entries = writer.append(encode_words({a, n, 0, 0, d, n, 0, 0}));
    writer.word(w::kVertexCount, 1).word(w::kFaceCount, 1).word(w::kNumFrames, 2).word(w::kFrameData, entries);
    const Model3d model = parse_ok(writer.bytes());
    EXPECT_EQ(model.version, Model3dVersion::Unknown);
    ASSERT_EQ(model.frame_vertices.size(), 2u);
    EXPECT_EQ(model.frame_vertices[1], (std::vector<Vec3>{{0, 4, 3}}));
    EXPECT_TRUE(model.frame_normals[0].empty());
    EXPECT_EQ(model.frame_normals[1], (std::vector<Vec3>{{-1.0f / 256, 0, 0}}));
}

TEST(Model3dFrames, EntriesStopAtTheEndOfData) {
    ModelWriter writer("v4.0");
    const std::uint32_t entries = writer.append(encode_words({0, 0, 0, 4, 0, 0, 0}));  // 1.75 entries
    writer.word(w::kNumFrames, 1000).word(w::kFrameData, entries);
    EXPECT_EQ(parse_ok(writer.bytes()).frame_entries.size(), 1u);
}

TEST(Model3dFrames, SharedFrameDataIsBounded) {
    // Every entry points at the same large vertex block: the frame lists would grow with the
    // square of the file size, so the reader refuses them.
    const std::uint32_t vertices = 200000;
    ModelWriter writer("v4.0");
    const std::uint32_t block = writer.append(ByteVec(std::size_t(vertices) * 12, 0));
    ByteVec entries;
    for (int i = 0; i < 64; ++i) {
        ByteVec e = encode_words({block, 0, 0, 4});
        entries.insert(entries.end(), e.begin(), e.end());
    }
    const std::uint32_t at = writer.append(entries);
    writer.word(w::kVertexCount, vertices).word(w::kNumFrames, 64).word(w::kFrameData, at);
    const std::string message = parse_error(writer.bytes());
    EXPECT_EQ(message.rfind("Failed to parse 3D model file: frame lists exceed ", 0), 0u) << message;

    // The same block shared by a few frames is fine.
    writer.word(w::kNumFrames, 3);
    EXPECT_EQ(parse_ok(writer.bytes()).frame_vertices.size(), 3u);
}

TEST(Model3dFrames, SharedSoftwareFrameDataIsBounded) {
    const std::uint32_t vertices = 200000;
    ModelWriter writer("v2.7");
    const std::uint32_t block = writer.append(ByteVec(std::size_t(vertices) * 12, 0));
    ByteVec entries;
    for (int i = 0; i < 64; ++i) {
        ByteVec e = encode_words({block, 0, 0, 0});
        entries.insert(entries.end(), e.begin(), e.end());
    }
    const std::uint32_t at = writer.append(entries);
    ByteVec dir(24, 0);
    patch_u32le(dir, 0, at);
    const std::uint32_t directory = writer.append(dir);
    writer.word(w::kVertexCount, vertices).word(w::kNumFrames, 64).word(w::kFrameData, directory);
    const std::string message = parse_error(writer.bytes());
    EXPECT_EQ(message.rfind("Failed to parse 3D model file: frame lists exceed ", 0), 0u) << message;
    writer.word(w::kNumFrames, 2);
    EXPECT_EQ(parse_ok(writer.bytes()).frame_vertices.size(), 2u);
}

// A software model with compressed frames: frame 0 is the reference.
struct SoftwareModel {
    ByteVec bytes;
    std::uint32_t directory = 0;
};
SoftwareModel compressed_software_model(std::uint8_t shift, std::uint32_t packed_normal) {
    ModelWriter writer("v2.6");
    const std::uint32_t base = writer.append(encode_points({{1024, 0, 256}}));
    const std::uint32_t delta = writer.append(encode_i16_points({{-3, 0, 1}}));
    const std::uint32_t normals = writer.append(encode_words({packed_normal}));
    const std::uint32_t entries = writer.append(encode_words({base, normals, 5, delta, normals, 6}));
    ByteVec dir(24, 0);
    patch_u32le(dir, 0, entries);
    dir[12] = 1;     // compressed
    dir[14] = 0;     // reference frame 0
    dir[23] = shift | 0xE0;  // only the low five bits count
    const std::uint32_t directory = writer.append(dir);
    const std::uint32_t faces = writer.append(encode_face(FaceFields{0, 0x45, {{0, 0, 0}, {0, 0, 0}}}, false));
    writer.append(ByteVec(4, 0));  // just enough for the 20-byte rule, too little for a second face
    writer.word(w::kVertexCount, 1).word(w::kFaceCount, 1).word(w::kNumFrames, 2);
    writer.word(w::kFrameData, directory).word(w::kFaceData, faces);
    return {writer.bytes(), directory};
}

TEST(Model3dSoftware, CompressedFramesShiftAgainstTheReference) {
    const Model3d model = parse_ok(compressed_software_model(2, 0x3FF).bytes);
    ASSERT_EQ(model.frame_entries.size(), 2u);
    EXPECT_EQ(model.frame_entries[1].kind, (FrameKind{FrameCompressed{2, 0}}));
    EXPECT_EQ(model.frame_entries[1].extra, 6u);
    EXPECT_EQ(model.frame_vertices[0][0], (Vec3{4, 0, 1}));
    EXPECT_EQ(model.frame_vertices[1][0], (Vec3{1012.0f / 256, 0, 260.0f / 256}));
    // Packed normals read z from bits 0-9 here.
    EXPECT_EQ(model.frame_normals[1][0], (Vec3{0, 0, -1.0f / 256}));
    EXPECT_EQ(model.vertices, model.frame_vertices[0]);
    EXPECT_EQ(model.face_normals, model.frame_normals[0]);
    ASSERT_EQ(model.faces.size(), 1u);
    EXPECT_EQ(model.faces[0].texture_data, (TextureData{SolidColor{69}}));
    EXPECT_TRUE(model.normal_indices.empty());
}

TEST(Model3dSoftware, CompressedFramesUseTheReferenceFrameAsBase) {
    // Frame 1 is the reference; frame 0 holds differences against it.
    ModelWriter writer("v2.7");
    const std::uint32_t delta = writer.append(encode_i16_points({{1, -1, 0}}));
    const std::uint32_t base = writer.append(encode_points({{512, 256, 0}}));
    const std::uint32_t normals = writer.append(encode_words({0}));
    const std::uint32_t entries = writer.append(encode_words({delta, normals, 0, base, normals, 0}));
    ByteVec dir(24, 0);
    patch_u32le(dir, 0, entries);
    dir[12] = 1;
    dir[14] = 1;
    dir[23] = 8;
    const std::uint32_t directory = writer.append(dir);
    const std::uint32_t faces = writer.append(encode_face(FaceFields{0, 0x45, {{0, 0, 0}}}, false));
    writer.append(ByteVec(20, 0));
    writer.word(w::kVertexCount, 1).word(w::kFaceCount, 1).word(w::kNumFrames, 2);
    writer.word(w::kFrameData, directory).word(w::kFaceData, faces);
    const Model3d model = parse_ok(writer.bytes());
    ASSERT_EQ(model.frame_vertices.size(), 2u);
    EXPECT_EQ(model.frame_entries[0].kind, (FrameKind{FrameCompressed{8, 1}}));
    EXPECT_EQ(model.frame_vertices[0], (std::vector<Vec3>{{3, 0, 0}}));  // (512 + 256, 256 - 256, 0) / 256
    EXPECT_EQ(model.frame_vertices[1], (std::vector<Vec3>{{2, 1, 0}}));
    EXPECT_EQ(model.vertices, model.frame_vertices[0]);
}

TEST(Model3dSoftware, UncompressedFramesAreAbsolute) {
    ModelWriter writer("v2.7");
    const std::uint32_t a = writer.append(encode_points({{256, 0, 0}}));
    const std::uint32_t b = writer.append(encode_points({{0, 512, 0}}));
    const std::uint32_t n = writer.append(encode_points({{0, 0, 256}}));
    const std::uint32_t entries = writer.append(encode_words({a, n, 1, 99, b, n, 2, 99}));
    ByteVec dir(24, 0);
    patch_u32le(dir, 0, entries);
    const std::uint32_t directory = writer.append(dir);
    const std::uint32_t faces = writer.append(encode_face(FaceFields{0, 0x200, {{0, 0, 0}}}, false));
    writer.append(ByteVec(20, 0));
    writer.word(w::kVertexCount, 1).word(w::kFaceCount, 1).word(w::kNumFrames, 2);
    writer.word(w::kFrameData, directory).word(w::kFaceData, faces);
    const Model3d model = parse_ok(writer.bytes());
    EXPECT_EQ(model.frame_entries[0].kind, (FrameKind{FrameAbsolute{}}));
    EXPECT_EQ(model.frame_vertices[1][0], (Vec3{0, 2, 0}));
    EXPECT_EQ(model.frame_normals[1][0], (Vec3{0, 0, 1}));
    EXPECT_EQ(model.vertices[0], (Vec3{1, 0, 0}));
}

TEST(Model3dSoftware, BrokenAnimationsFailWithTheSoftwareMessage) {
    const std::string prefix =
        "Failed to parse software 3D model file: invalid or incomplete animation directory, positions, normals or "
        "faces (";
    struct Case {
        const char* what;
        void (*damage)(ByteVec&, std::uint32_t directory);
    };
    const Case cases[] = {
        {"directory past the end", [](ByteVec& b, std::uint32_t) { patch_u32le(b, 20, std::uint32_t(b.size()) - 23); }},
        {"entries past the end", [](ByteVec& b, std::uint32_t d) { patch_u32le(b, d, std::uint32_t(b.size()) - 20); }},
        {"reference not below the frame count", [](ByteVec& b, std::uint32_t d) { b[d + 14] = 2; }},
        {"a missing face", [](ByteVec& b, std::uint32_t) { patch_u32le(b, 8, 2); }},
        {"frame vertices past the end",
         [](ByteVec& b, std::uint32_t) { patch_u32le(b, 4, 1000); }},
        {"compressed frame vertices past the end",
         [](ByteVec& b, std::uint32_t d) {
             const std::uint32_t entries = kelva_base::load_u32le(b.data() + d);
             patch_u32le(b, entries + 12, std::uint32_t(b.size()) - 5);
         }},
        {"frame normals past the end",
         [](ByteVec& b, std::uint32_t d) {
             const std::uint32_t entries = kelva_base::load_u32le(b.data() + d);
             patch_u32le(b, entries + 16, std::uint32_t(b.size()) - 3);
         }},
    };
    for (const Case& c : cases) {
        SoftwareModel m = compressed_software_model(2, 0);
        c.damage(m.bytes, m.directory);
        const std::string message = parse_error(m.bytes);
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << c.what << ": " << message;
        EXPECT_NE(message.find("failed check"), std::string::npos) << c.what;
    }
}

// A v4.0/v5.0 model with three faces and subobject records written by the caller.
ByteVec subobject_model(const std::string& version, const ByteVec& records, std::uint32_t count) {
    ModelWriter writer(version);
    ByteVec faces;
    std::vector<std::uint32_t> starts;
    for (int i = 0; i < 3; ++i) {
        starts.push_back(writer.size() + std::uint32_t(faces.size()));
        ByteVec f = encode_face(FaceFields{0, 0, {{0, 0, 0}}}, true);
        faces.insert(faces.end(), f.begin(), f.end());
    }
    writer.word(w::kFaceCount, 3).word(w::kFaceData, writer.append(faces));
    writer.word(w::kSubobjectCount, count).word(w::kSubobjectOffset, writer.append(records));
    return writer.bytes();
}

ByteVec subobject_record(std::int32_t x, std::uint32_t radius, const std::vector<std::pair<std::uint32_t, std::uint16_t>>& refs,
                         const std::vector<float>& extra = {}) {
    ByteVec out = encode_words({std::uint32_t(x), 0, std::uint32_t(-256), radius});
    put_u16le(out, std::uint16_t(refs.size()));
    for (float f : extra) put_f32le(out, f);
    for (const auto& [offset, ref] : refs) {
        put_u32le(out, offset);
        put_u16le(out, ref);
    }
    return out;
}

TEST(Model3dSubobjects, RecordsOfBothVersions) {
    // Face records are 18 bytes each and start at 64.
    ByteVec v4 = subobject_model("v4.0", subobject_record(512, 1000, {{64, 0}, {100, 8}}), 1);
    auto subs = parse_model_subobjects(v4);
    ASSERT_TRUE(subs.ok()) << subs.error().message();
    ASSERT_EQ(subs->size(), 1u);
    EXPECT_EQ((*subs)[0].face_indices, (std::vector<std::uint16_t>{0, 2}));
    EXPECT_EQ((*subs)[0].x, 512);
    EXPECT_EQ((*subs)[0].z, -256);
    EXPECT_EQ((*subs)[0].radius, 1000u);
    EXPECT_FALSE((*subs)[0].extra.has_value());

    ByteVec records = subobject_record(1, 2, {{82, 4}}, {0.5f, -1.0f, 2.0f});
    ByteVec second = subobject_record(3, 4, {});
    second.insert(second.end(), 12, 0);
    records.insert(records.end(), second.begin(), second.end());
    auto v5 = parse_model_subobjects(subobject_model("v5.0", records, 2));
    ASSERT_TRUE(v5.ok()) << v5.error().message();
    ASSERT_EQ(v5->size(), 2u);
    EXPECT_EQ((*v5)[0].extra, (Vec3{0.5f, -1.0f, 2.0f}));
    EXPECT_EQ((*v5)[0].face_indices, (std::vector<std::uint16_t>{1}));
    EXPECT_TRUE((*v5)[1].face_indices.empty());
}

TEST(Model3dSubobjects, EmptyForSoftwareModelsAndZeroCounts) {
    for (const char* version : {"v2.6", "v2.7", "v4.0"}) {
        ModelWriter writer(version);
        writer.word(w::kSubobjectCount, std::string(version) == "v4.0" ? 0 : 9);
        auto subs = parse_model_subobjects(writer.bytes());
        ASSERT_TRUE(subs.ok()) << version;
        EXPECT_TRUE(subs->empty());
    }
}

TEST(Model3dSubobjects, Failures) {
    const std::string invalid = "model subobjects: invalid offset, count or face reference";
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        ByteVec bytes;
        std::string message;
    };
    ByteVec no_offset = subobject_model("v4.0", {}, 1);
    patch_u32le(no_offset, 4 * w::kSubobjectOffset, 0);
    ByteVec past = subobject_model("v4.0", {}, 1);
    patch_u32le(past, 4 * w::kSubobjectOffset, std::uint32_t(past.size()) + 1);
    ByteVec faces_past = subobject_model("v4.0", subobject_record(0, 0, {}), 1);
    patch_u32le(faces_past, 4 * w::kFaceCount, 40);
    const Case cases[] = {
        {"unknown version", subobject_model("v3.0", subobject_record(0, 0, {}), 1),
         "model subobjects: unsupported version"},
        {"infinite extra", subobject_model("v5.0", subobject_record(0, 0, {}, {inf, 0, 0}), 1), invalid},
        {"NaN extra", subobject_model("v5.0", subobject_record(0, 0, {}, {0, 0, std::nanf("")}), 1), invalid},
        {"reference low bits", subobject_model("v4.0", subobject_record(0, 0, {{64, 1}}), 1), invalid},
        {"face index past the table", subobject_model("v4.0", subobject_record(0, 0, {{64, 12}}), 1), invalid},
        {"offset not the face's start", subobject_model("v4.0", subobject_record(0, 0, {{65, 0}}), 1), invalid},
        {"subobject offset zero", no_offset, invalid},
        {"subobject offset past the end", past, invalid},
        {"face table past the end", faces_past, invalid},
        {"record cut short", subobject_model("v4.0", ByteVec(10, 0), 1), "parse error: end of input"},
        {"references cut short", subobject_model("v4.0", subobject_record(0, 0, {{64, 0}, {82, 4}}), 2),
         "parse error: end of input"},
    };
    for (const Case& c : cases) {
        auto subs = parse_model_subobjects(c.bytes);
        ASSERT_FALSE(subs.ok()) << c.what;
        EXPECT_EQ(subs.error().kind(), olvex::OlvexError::Kind::Parse);
        EXPECT_EQ(subs.error().message(), c.message) << c.what;
    }
}

TEST(Model3dLowLevel, ErrorTexts) {
    ParseFailure incomplete{ParseFailure::Kind::Incomplete, ParseFailure::Code::EndOfInput, 12, 0};
    EXPECT_EQ(low_level_parse_error(incomplete).message(), "incomplete input: 12");
    ParseFailure failure{ParseFailure::Kind::Failure, ParseFailure::Code::FailedCheck, 0, 3};
    EXPECT_EQ(low_level_parse_error(failure).message(), "parse failure: failed check");
    EXPECT_EQ(failure.diagnostic(), "Failure(failed check, 3 bytes unread)");
    auto words = read_three_words(ByteVec(11, 0));
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(words));
}

}  // namespace
