// labels: export
// Models to animation records: the frame encodings, the texts of refused
// ones, the frame table checks and the corner normals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/animation_export/convert.hpp"

using namespace kelva_assets::animation_export;
namespace m3 = olvex::import::model3d;

namespace {

// One triangle over three vertices, one frame of the given kind.
m3::Model3d triangle(m3::FrameKind kind) {
    m3::Model3d model;
    model.frame_entries.push_back({kind, 0, 0, 0});
    model.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    model.face_normals = {{0, 0, 1}};
    m3::Face face;
    face.corners = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    model.faces = {face};
    model.vertex_normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    model.frame_vertices = {model.vertices};
    model.frame_normals = {model.face_normals};
    model.header.num_frames = 1;
    model.header.radius = 640;
    return model;
}

}  // namespace

TEST(AnimationModelConversion, EncodingsByReaderKind) {
    struct Case {
        m3::FrameKind kind;
        const char* written;  // nullptr: refused
        const char* text;
    } cases[] = {
        {m3::FrameCode0{}, "static_3d", "Some(Static3D)"},
        {m3::FrameCode2{}, "animated_i16_absolute", "Some(AnimatedI16)"},
        {m3::FrameCode18{}, "animated_i16_absolute", "Some(AnimatedI16Unscaled)"},
        {m3::FrameAbsolute{}, "animated_i32", "Some(AnimatedI32)"},
        {m3::FrameCompressed{4, 3}, nullptr, "Some(SoftwareI16 { base_frame: 3, shift: 4 })"},
        {m3::FrameCode8{}, "static_3dc", "Some(Static3DC)"},
        {m3::FrameUnknown{7}, nullptr, "Some(Unknown(7))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encoding_text(frame_encoding(c.kind)), c.text);
        auto converted = convert_model(triangle(c.kind));
        if (c.written) {
            ASSERT_TRUE(converted) << c.text << ": " << converted.error().message();
            EXPECT_EQ(converted->encoding, c.written);
        } else {
            ASSERT_FALSE(converted) << c.text;
            EXPECT_EQ(converted.error().message(), std::string("unsupported frame encoding ") + c.text);
        }
    }
    m3::Model3d none = triangle(m3::FrameCode0{});
    none.frame_entries.clear();
    ASSERT_FALSE(convert_model(none));
    EXPECT_EQ(convert_model(none).error().message(), "unsupported frame encoding None");
}

TEST(AnimationModelConversion, FrameTablesMustBeWhole) {
    m3::Model3d short_vertices = triangle(m3::FrameCode0{});
    short_vertices.header.num_frames = 2;
    EXPECT_EQ(convert_model(short_vertices).error().message(), "incomplete vertex frame table");
    m3::Model3d short_normals = triangle(m3::FrameCode0{});
    short_normals.frame_normals.clear();
    EXPECT_EQ(convert_model(short_normals).error().message(), "incomplete normal frame table");
}

TEST(AnimationModelConversion, RecordCopiesTheModel) {
    auto r = convert_model(triangle(m3::FrameAbsolute{}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->radius, 2.5f);
    EXPECT_EQ(r->faces, (std::vector<std::vector<std::uint32_t>>{{0, 1, 2}}));
    EXPECT_EQ(r->base_positions.size(), 3u);
    EXPECT_EQ(r->positions.size(), 1u);
    EXPECT_EQ(r->normals.size(), 1u);
}

TEST(AnimationModelConversion, CornerNormals) {
    using N = std::optional<kelva_assets::animation::Float3>;
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity();

    // Without an index list each corner takes its vertex's normal.
    auto plain = convert_model(triangle(m3::FrameCode0{}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->corner_normals, (std::vector<std::vector<N>>{{N{{0, 0, 1}}, N{{0, 1, 0}}, N{{1, 0, 0}}}}));

    // With one, a running corner counter picks the entry; past its end, past the
    // normal list, or a normal without usable length gives none.
    m3::Model3d model = triangle(m3::FrameCode0{});
    m3::Face second;
    second.corners = {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    model.faces.push_back(second);
    model.face_normals.push_back({0, 0, -1});
    model.frame_normals = {model.face_normals};
    model.vertex_normals = {{0, 0, 1}, {0, 0, 0}, {tiny, 0, 0}, {inf, 0, 0}, {0, 2, 0}};
    model.normal_indices = {4, 0, 1, 2, 3};  // the sixth corner has no entry
    auto r = convert_model(model);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->corner_normals,
              (std::vector<std::vector<N>>{{N{{0, 2, 0}}, N{{0, 0, 1}}, std::nullopt}, {std::nullopt, std::nullopt, std::nullopt}}));
    model.normal_indices = {9, 0, 0, 0, 0, 0};
    EXPECT_EQ(convert_model(model)->corner_normals[0][0], std::nullopt);
}
