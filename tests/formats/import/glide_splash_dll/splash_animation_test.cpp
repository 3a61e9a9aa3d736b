// labels: models
#include "formats/import/glide_splash_dll/splash_animation.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "fixtures/splash_animation_writer.hpp"

namespace {

using namespace olvex::import::glide_splash_dll;
using namespace kelva_fixtures;

std::string reason_of(const ByteVec& payload) {
    auto result = parse_splash_animation(payload);
    EXPECT_FALSE(result.ok());
    if (result.ok()) return {};
    const std::string message = result.error().message();
    EXPECT_EQ(message.rfind("Windows Glide splash: ", 0), 0u) << message;
    return message.substr(std::min<std::size_t>(message.size(), 22));
}

SplashAnimation parse_ok(const ByteVec& payload) {
    auto result = parse_splash_animation(payload);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message());
    return result.ok() ? std::move(result).value() : SplashAnimation{};
}

TEST(SplashAnimation, MinimalPayload) {
    const SplashAnimation anim = parse_ok(minimal_anim_payload().bytes());
    EXPECT_EQ(anim.frame_rate, 30u);
    ASSERT_EQ(anim.frames.size(), 90u);
    ASSERT_EQ(anim.frames[0].size(), 1u);
    EXPECT_TRUE(anim.frames[1].empty());
    EXPECT_TRUE(anim.pending_draws.empty());
    const SplashDraw& d = anim.frames[0][0];
    EXPECT_EQ(d.mesh, 0u);
    EXPECT_EQ(d.texture, 0u);
    EXPECT_EQ(d.field_of_view, 1.0f);
    EXPECT_EQ(d.alpha, 255);
    EXPECT_EQ(d.lighting_first, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(d.model, anim_identity());
    ASSERT_EQ(anim.meshes.size(), 1u);
    EXPECT_EQ(anim.meshes[0].faces[0], (SplashFace{{0, 1, 2}, 0, 7}));
    EXPECT_EQ(anim.meshes[0].vertices[2].uv, (std::array<float, 2>{0, 1}));
    EXPECT_EQ(anim.mesh_flags, (std::vector<std::uint8_t>{0}));
    ASSERT_EQ(anim.textures.size(), 1u);
    EXPECT_EQ(anim.textures[0].width, 1u);
    EXPECT_EQ(anim.textures[0].rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(SplashAnimation, HeaderCases) {
    AnimPayload p = minimal_anim_payload();
    struct Case {
        const char* what;
        ByteVec bytes;
        const char* reason;
    };
    const ByteVec good = p.bytes();
    const Case cases[] = {
        {"23 bytes", ByteVec(good.begin(), good.begin() + 23), "truncated data"},
        {"CR before LF", concat({anim_header("3Dfx Splash Version 1.\r\n"), p.textures}), "unsupported ANIM version"},
        {"version only", ByteVec(good.begin(), good.begin() + 24), "truncated data"},
        {"31 bytes", ByteVec(good.begin(), good.begin() + 31), "truncated data"},
        {"60 frames at 30", concat({anim_header("3Dfx Splash Version 1.2\n", 60, 30), p.textures}), "unsupported animation cadence"},
        {"90 frames at 60", concat({anim_header("3Dfx Splash Version 1.2\n", 90, 60), p.textures}), "unsupported animation cadence"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_of(c.bytes), c.reason) << c.what;
}

TEST(SplashAnimation, Textures) {
    struct Case {
        const char* what;
        ByteVec textures;
        const char* reason;
    };
    const Case cases[] = {
        {"1x1 with 1 byte", anim_list({anim_texture(8, {0xFF})}), "truncated texture mip chain"},
        {"smallest level 7", anim_list({anim_texture(8, {0, 0}, 7)}), "unsupported texture descriptor"},
        {"largest level 9", anim_list({anim_texture(9, {0, 0})}), "unsupported texture descriptor"},
        {"aspect 2", anim_list({anim_texture(8, {0, 0}, 8, 2)}), "unsupported texture descriptor"},
        {"format 11", anim_list({anim_texture(8, {0, 0}, 8, 3, 11)}), "unsupported texture descriptor"},
        {"data size past the end", [] {
             ByteVec t = anim_list({anim_texture(8, {0, 0})});
             patch_u32le(t, 4 + 20, 0xFFFF);
             return t;
         }(), "count exceeds remaining resource"},
        {"count larger than the rest", ByteVec{0xFF, 0xFF, 0, 0}, "count exceeds remaining resource"},
    };
    AnimPayload p = minimal_anim_payload();
    for (const Case& c : cases) {
        p.textures = c.textures;
        EXPECT_EQ(reason_of(p.bytes()), c.reason) << c.what;
    }
    // Texel conversion: 0x0841 is (1, 2, 1); a 2x2 level (largest 7) keeps only the top level of its chain.
    p.textures = anim_list({anim_texture(7, {0x41, 0x08, 0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 9, 9, 9, 9, 9, 9, 9, 9})});
    const SplashAnimation anim = parse_ok(p.bytes());
    EXPECT_EQ(anim.textures[0].width, 2u);
    EXPECT_EQ(anim.textures[0].rgba, (std::vector<std::uint8_t>{8, 8, 8, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(SplashAnimation, GroupsAndMeshes) {
    AnimMeshFields tri;
    tri.faces = {{0, 1, 2}};
    tri.vertices = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 0}};
    auto with = [&](std::function<void(AnimPayload&)> change) {
        AnimPayload p = minimal_anim_payload();
        change(p);
        return p.bytes();
    };
    auto mesh = [&](std::function<void(AnimMeshFields&)> change) {
        AnimMeshFields m = tri;
        change(m);
        return m;
    };
    struct Case {
        const char* what;
        ByteVec bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"group kind 2", with([](AnimPayload& p) { p.groups = anim_list({anim_group(0, 2)}); }), "unsupported material group"},
        {"group texture 1", with([](AnimPayload& p) { p.groups = anim_list({anim_group(1)}); }), "material texture index is out of range"},
        {"slot list 0, 0", with([&](AnimPayload& p) { p.meshes = anim_meshes(2, {tri, tri}); }), "invalid or repeated geometry slot"},
        {"slot out of range", with([&](AnimPayload& p) { p.meshes = anim_meshes(1, {mesh([](AnimMeshFields& m) { m.slot = 1; })}); }),
         "invalid or repeated geometry slot"},
        {"only slot 1 of 2", with([&](AnimPayload& p) { p.meshes = anim_meshes(2, {mesh([](AnimMeshFields& m) { m.slot = 1; })}); }),
         "unfilled geometry slot"},
        {"flags 9", with([&](AnimPayload& p) { p.meshes = anim_meshes(1, {mesh([](AnimMeshFields& m) { m.flags = 9; })}); }),
         "unsupported geometry flags"},
        {"zero normal", with([&](AnimPayload& p) { p.meshes = anim_meshes(1, {mesh([](AnimMeshFields& m) { m.vertices[1] = {1, 1, 1, 0, -0.0f, 0}; })}); }),
         "zero vertex normal"},
        {"face index 3", with([&](AnimPayload& p) { p.meshes = anim_meshes(1, {mesh([](AnimMeshFields& m) { m.faces = {{0, 1, 3}}; })}); }),
         "triangle vertex index is out of range"},
        {"infinite position", with([&](AnimPayload& p) { p.meshes = anim_meshes(1, {mesh([](AnimMeshFields& m) { m.vertices[0][0] = INFINITY; })}); }),
         "non-finite authored value"},
        {"NaN uv", with([&](AnimPayload& p) { p.meshes = anim_meshes(1, {mesh([](AnimMeshFields& m) { m.uvs = {{NAN, 0}}; })}); }),
         "non-finite authored value"},
        {"no terminator", with([&](AnimPayload& p) { p.meshes = anim_meshes(1, {tri}); p.meshes.resize(p.meshes.size() - 4); p.commands.clear(); }),
         "truncated data"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_of(c.bytes), c.reason) << c.what;

    // Flags 8, surplus and missing uvs, slots given out of order.
    AnimPayload p = minimal_anim_payload();
    AnimMeshFields five = mesh([](AnimMeshFields& m) {
        m.flags = 8;
        m.uvs = {{0.5f, 0.5f}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    });
    AnimMeshFields one = mesh([](AnimMeshFields& m) {
        m.slot = 1;
        m.uvs = {{0.25f, 0.75f}};
    });
    five.slot = 0;
    p.meshes = anim_meshes(2, {one, five});
    const SplashAnimation anim = parse_ok(p.bytes());
    EXPECT_EQ(anim.mesh_flags, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(anim.meshes[0].vertices.size(), 3u);
    EXPECT_EQ(anim.meshes[0].vertices[2].uv, (std::array<float, 2>{2, 2}));
    EXPECT_EQ(anim.meshes[1].vertices[0].uv, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(anim.meshes[1].vertices[1].uv, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(anim.meshes[1].vertices[2].uv, (std::array<float, 2>{0, 0}));
}

TEST(SplashAnimation, Commands) {
    const AnimMatrix m = anim_identity();
    const float pi = 3.1415927f;
    struct Case {
        const char* what;
        ByteVec commands;
        const char* reason;
    };
    const Case cases[] = {
        {"89 frames", anim_frames_and_end(89), "incomplete animation command stream"},
        {"91 frames", anim_frames_and_end(91), "incomplete animation command stream"},
        {"a byte after the end", concat({anim_frames_and_end(90), ByteVec{0}}), "incomplete animation command stream"},
        {"no end", ByteVec(90, 2), "incomplete animation command stream"},
        {"draw without material", concat({cmd_camera(1, m), cmd_draw(0, m)}), "draw has no material"},
        {"draw without camera", concat({cmd_material(0), cmd_draw(0, m)}), "draw has no camera"},
        {"draw of slot 1", concat({cmd_material(0), cmd_camera(1, m), cmd_draw(1, m)}), "draw geometry index is out of range"},
        {"camera angle 0", cmd_camera(0, m), "invalid camera field of view"},
        {"camera angle pi", cmd_camera(pi, m), "invalid camera field of view"},
        {"camera angle NaN", cmd_camera(NAN, m), "non-finite authored value"},
        {"camera angle checked before the matrix", ByteVec{4, 0, 0, 0, 0}, "invalid camera field of view"},
        {"group 1", cmd_material(1), "material group index is out of range"},
        {"coloured directional light", cmd_light({0, 0.5f, 0, 1, 1, 1, 1}), "unsupported directional light color"},
        {"aux 0", cmd_aux(0), "unsupported auxiliary toggle"},
        {"opcode 0", cmd_byte(0), "unsupported animation command"},
        {"opcode 1", cmd_byte(1), "unsupported animation command"},
        {"opcode 10", cmd_byte(10), "unsupported animation command"},
        {"opcode 15", cmd_byte(15), "unsupported animation command"},
        {"opcode 255", cmd_byte(255), "unsupported animation command"},
        {"cut inside a draw", ByteVec{3, 0, 0}, "truncated data"},
    };
    for (const Case& c : cases) {
        AnimPayload p = minimal_anim_payload();
        p.commands = c.commands;
        EXPECT_EQ(reason_of(p.bytes()), c.reason) << c.what;
    }
}

TEST(SplashAnimation, DrawStateFollowsTheCommands) {
    AnimPayload p = minimal_anim_payload();
    AnimMatrix camera = anim_identity();
    camera[12] = 5;
    AnimMatrix model = anim_identity();
    model[13] = -2;
    p.commands = concat({cmd_byte(11), cmd_byte(12), cmd_byte(13), cmd_aux(1), cmd_light({0, -0.0f, 0, 3, 3, 3, 3}),
                         cmd_camera(FLT_MIN, camera), cmd_material(0), cmd_alpha(0x80123456u),
                         cmd_lighting({1, 2, 3, 99, 4, 5, 6}), cmd_draw(0, model), cmd_frame_end(), cmd_alpha(1),
                         cmd_draw(0, model), cmd_frame_end(), cmd_alpha(0), cmd_draw(0, model), cmd_frame_end(),
                         cmd_alpha(0xFF000000u), cmd_draw(0, model), ByteVec(87, 2),
                         // A draw after the 90th frame end stays pending.
                         cmd_draw(0, model), cmd_end()});
    const SplashAnimation anim = parse_ok(p.bytes());
    ASSERT_EQ(anim.frames.size(), 90u);
    const SplashDraw& first = anim.frames[0][0];
    EXPECT_EQ(first.alpha, 128);
    EXPECT_EQ(first.camera, camera);
    EXPECT_EQ(first.model, model);
    EXPECT_EQ(first.field_of_view, FLT_MIN);
    EXPECT_EQ(first.lighting_first, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(first.lighting_second, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(anim.frames[1][0].alpha, 0);    // value 1: top byte 0
    EXPECT_EQ(anim.frames[2][0].alpha, 255);  // value 0
    ASSERT_EQ(anim.frames[3].size(), 1u);
    EXPECT_EQ(anim.frames[3][0].alpha, 255);  // 0xFF000000
    ASSERT_EQ(anim.pending_draws.size(), 1u);
}

TEST(SplashAnimation, ReaderRules) {
    std::vector<std::uint8_t> bytes(4 + 72, 0);
    bytes[0] = 3;
    SplashReader ok(bytes);
    EXPECT_EQ(*ok.read_count(24), 3u);
    SplashReader short_by_one(std::span<const std::uint8_t>(bytes.data(), 4 + 71));
    EXPECT_EQ(short_by_one.read_count(24).error().message(), "Windows Glide splash: count exceeds remaining resource");

    struct Case {
        float value;
        bool ok;
    };
    for (const Case& c : {Case{INFINITY, false}, Case{-INFINITY, false}, Case{NAN, false}, Case{FLT_MAX, true}, Case{-0.0f, true}}) {
        ByteVec b;
        put_f32le(b, c.value);
        SplashReader r(b);
        auto f = r.read_f32();
        EXPECT_EQ(f.ok(), c.ok) << c.value;
        if (!f.ok()) {
            EXPECT_EQ(f.error().message(), "Windows Glide splash: non-finite authored value");
            EXPECT_EQ(r.position(), 0u);
        }
    }
    SplashReader empty(std::span<const std::uint8_t>{});
    EXPECT_EQ(empty.read_u32().error().message(), "Windows Glide splash: truncated data");
    SplashReader any(bytes);
    EXPECT_EQ(any.read_bytes(UINT64_MAX).error().message(), "Windows Glide splash: truncated data");
    ASSERT_TRUE(any.read_bytes(1).ok());
    EXPECT_EQ(any.read_bytes(UINT64_MAX).error().message(), "Windows Glide splash: range overflow");
}

}  // namespace
