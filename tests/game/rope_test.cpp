// labels: game
#include "game/rope.hpp"

#include "base/json.hpp"

#include <cmath>

#include <gtest/gtest.h>

using namespace kelva_game::rope;

namespace {

RopeRecord record(std::uint64_t length = 10) {
    RopeRecord r;
    r.position = {1.5f, 10.0f, -3.0f};
    r.length = length;
    r.swing = 100;
    r.speed = 5;
    return r;
}

}  // namespace

TEST(Rope, ConstructionDefaults) {
    auto r = record();
    r.speed = 0;
    r.rope_type = 0x21;
    r.swing = 300;
    r.static_model = "CHAIN";
    r.has_static_model = true;
    Rope rope(r, 0.8f);
    EXPECT_EQ(rope.speed, 199);
    EXPECT_EQ(rope.amplitude, 300);
    EXPECT_EQ(rope.type_flags, 0x31);
    EXPECT_EQ(rope.link_scale, 0.8f);
    EXPECT_FALSE(rope.climb_limit);

    r.rope_type = 0x01;
    r.speed = -7;
    Rope plain(r, 0.8f);
    EXPECT_EQ(plain.amplitude, 0);
    EXPECT_EQ(plain.speed, 199);
    r.speed = 1;
    EXPECT_EQ(Rope(r, 0.8f).speed, 1);
}

TEST(Rope, ClampAttachments) {
    struct Case {
        std::uint64_t length;
        std::vector<std::int32_t> in, out;
    };
    const Case cases[] = {
        {10, {-4, 0, 5, 12}, {1, 1, 5, 9}},
        {1, {-4, 0, 5, 12}, {1, 1, 1, 1}},
        {0, {0, 3}, {1, 1}},
        {2, {2, 1}, {1, 1}},
        {3, {3, 2}, {2, 2}},
        {0x80000000ull, {INT32_MAX, 7}, {0x7ffffffe, 7}},
        {0x7fffffffull, {INT32_MAX}, {0x7ffffffe}},
    };
    for (const auto& c : cases) {
        Rope rope(record(c.length), 0.8f);
        for (auto node : c.in) rope.attachments.push_back({1, node, 0});
        rope.clamp_attachments();
        for (std::size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(rope.attachments[i].node, c.out[i]) << c.length << " " << c.in[i];
    }
}

TEST(Rope, SwingCrossingDetection) {
    struct Case {
        std::int32_t previous, sum;
        bool crossed;
    };
    const Case cases[] = {{0, 0, true}, {-1, 0, true}, {5, -3, true}, {-5, 3, true}, {5, 3, false}, {-5, -3, false}};
    for (const auto& c : cases) {
        Rope rope(record(), 0.8f);
        rope.attachments.push_back({1, 2, 0});
        rope.unknown1 = {7, 8, 9};
        rope.amplitude = 80;
        rope.previous_sum = c.previous;
        const auto result = rope.swing_step(c.sum, 42);
        EXPECT_EQ(result.play, c.crossed) << c.previous << " " << c.sum;
        EXPECT_EQ(rope.previous_sum, c.sum);
        if (!c.crossed) {
            EXPECT_EQ(result.sound, 42);
            EXPECT_EQ(rope.amplitude, 80);
        }
    }
    // Without a crossing only direction and previous_sum change.
    Rope rope(record(), 0.8f);
    rope.previous_sum = 5;
    rope.push = 3;
    rope.amplitude = 50;
    EXPECT_EQ(rope.swing_step(3, 11), (SwingResult{false, 11}));
    EXPECT_TRUE(rope.direction);
    EXPECT_EQ(rope.previous_sum, 3);
    EXPECT_EQ(rope.push, 3);
    EXPECT_EQ(rope.amplitude, 50);
    rope.swing_step(4, 11);
    EXPECT_FALSE(rope.direction);
}

TEST(Rope, SwingSoundBySize) {
    const std::pair<std::int32_t, SwingResult> cases[] = {
        {80, {true, 9}}, {75, {true, 9}}, {60, {true, 8}}, {50, {true, 8}}, {30, {true, 7}}, {25, {true, 7}},
        {20, {false, 7}},
    };
    for (const auto& [amplitude, expected] : cases) {
        Rope rope(record(), 0.8f);
        rope.attachments.push_back({1, 2, 0});
        rope.unknown1 = {7, 8, 9};
        rope.amplitude = amplitude;
        rope.previous_sum = -1;
        EXPECT_EQ(rope.swing_step(0, 3), expected) << amplitude;
    }
    // No sound without attachments or with a small swing; a zero sound id is skipped.
    Rope alone(record(), 0.8f);
    alone.unknown1 = {7, 8, 9};
    alone.amplitude = 80;
    EXPECT_EQ(alone.swing_step(0, 3), (SwingResult{false, 3}));
    auto small = record();
    small.swing = 11;
    Rope short_swing(small, 0.8f);
    short_swing.attachments.push_back({1, 2, 0});
    short_swing.unknown1 = {7, 8, 9};
    short_swing.amplitude = 80;
    EXPECT_EQ(short_swing.swing_step(0, 3), (SwingResult{false, 3}));
    Rope skip(record(), 0.8f);
    skip.attachments.push_back({1, 2, 0});
    skip.unknown1 = {7, 0, 0};
    skip.amplitude = 80;
    EXPECT_EQ(skip.swing_step(0, 3), (SwingResult{true, 7}));
}

TEST(Rope, PushAndDecaySteps) {
    struct Case {
        std::int32_t push, amplitude;
        std::int32_t amplitude_after, push_after;
    };
    const Case cases[] = {
        {90, 0, 5, 85}, {70, 0, 4, 66}, {50, 0, 2, 48}, {1, 0, 1, 0}, {2, 0, 1, 1},
        {4, 0, 1, 3},  // 4 is not above 3 * q5 and not above 2 * q5
        {-70, 100, 96, -66}, {-50, 100, 99, -49}, {-90, 100, 95, -85},
        // decay with no push
        {0, 100, 95, 0}, {0, 70, 66, 0}, {0, 50, 48, 0}, {0, 30, 29, 0}, {0, 0, 0, 0}, {0, -3, -4, 0},
    };
    for (const auto& c : cases) {
        Rope rope(record(), 0.8f);  // swing 100: q5 = 20
        rope.push = c.push;
        rope.amplitude = c.amplitude;
        rope.previous_sum = 10;
        rope.swing_step(-10, 0);
        EXPECT_EQ(rope.amplitude, c.amplitude_after) << c.push << " " << c.amplitude;
        EXPECT_EQ(rope.push, c.push_after) << c.push << " " << c.amplitude;
    }
    // A still rope (both sums 0) does not decay.
    Rope still(record(), 0.8f);
    still.amplitude = 30;
    still.swing_step(0, 0);
    EXPECT_EQ(still.amplitude, 30);
}

TEST(Rope, StraightRopeHangsDown) {
    auto r = record(6);
    r.angle_y = 300;
    Rope rope(r, 0.8f);
    const auto points = rope.link_points();
    ASSERT_EQ(points.size(), 6u);
    double y = 10.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].x, 1.5f);
        EXPECT_EQ(points[k].z, -3.0f);
        EXPECT_EQ(points[k].y, float(y)) << k;
        EXPECT_EQ(points[k].tilt, 0);
        EXPECT_EQ(points[k].heading, (-300) & 0x7ff);
        y -= double(0.8f);
    }
    const auto end = rope.end_point();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->y, float(10.0 - 6 * double(0.8f)));
    EXPECT_FALSE(Rope(record(0), 0.8f).end_point());
    EXPECT_TRUE(Rope(record(0), 0.8f).link_points().empty());
    EXPECT_FALSE(Rope(record(0), 0.8f).end_transform());
}

TEST(Rope, TiltsFollowStepAndAmplitude) {
    auto r = record(4);
    Rope rope(r, 1.0f);
    rope.amplitude = 512;  // point 0 tilt -2 & 0x7ff
    rope.step = -768;      // D_k = (k-1) * step
    const auto points = rope.link_points();
    EXPECT_EQ(points[0].tilt, 2046);
    EXPECT_EQ(points[1].tilt, 0);
    EXPECT_EQ(points[2].tilt, 3);   // -floor(-768/256)
    EXPECT_EQ(points[3].tilt, 6);
    rope.amplitude = -1;  // rounds toward minus infinity
    EXPECT_EQ(rope.link_points()[0].tilt, 1);
    // Point 1 hangs from point 0 with point 0's tilt; the offset is formed in single precision.
    const double t = angle_radians(-1 & 0x7ff);
    const float dy = -float(std::cos(t));
    EXPECT_EQ(rope.link_points()[1].y, float(double(10.0f) + 1.0 * double(dy)));
    EXPECT_EQ(rope.end_point()->tilt, 9);
}

TEST(Rope, EndTransformAndRotations) {
    Rope rope(record(1), 0.8f);
    const auto transform = rope.end_transform();
    ASSERT_TRUE(transform);
    const auto end = *rope.end_point();
    EXPECT_EQ(transform->translation[0], -20.0f * end.x);
    EXPECT_EQ(transform->translation[1], -20.0f * end.y);
    EXPECT_EQ(transform->translation[2], float(20.0 * double(end.z) + 65535.99609375));
    // Heading 0, tilt 0: identity.
    const Rotation identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(transform->columns, identity);
    EXPECT_EQ(link_rotation({0, 0, 0, 0, 0}), identity);
    // A quarter turn of heading: the end transform and the link rotation differ by the axis flips.
    const auto world = link_rotation({0, 0, 0, 512, 0});
    EXPECT_NEAR(world[0][0], 0.0f, 1e-7);
    EXPECT_EQ(world[0][2], -1.0f);
    EXPECT_EQ(world[2][0], 1.0f);
}

TEST(Rope, EndTransformAndLinkRotationWithTilt) {
    // Columns worked out by hand from the sines and cosines of the angles
    // (2048 units to a turn: 256 is 45 degrees, 128 is 22.5 degrees).
    constexpr float h = 0.70710678f;  // sin 45 = cos 45
    constexpr float s22 = 0.38268343f, c22 = 0.92387953f;
    constexpr float hs22 = 0.27059805f, hc22 = 0.65328148f;  // h * s22, h * c22
    struct Case {
        std::int32_t heading, tilt;
        Rotation end, link;
    };
    const Case cases[] = {
        {256, 256, {{{h, 0.5f, 0.5f}, {0, h, -h}, {-h, 0.5f, 0.5f}}}, {{{h, 0.5f, -0.5f}, {0, h, h}, {h, -0.5f, 0.5f}}}},
        {512, 256, {{{0, h, h}, {0, h, -h}, {-1, 0, 0}}}, {{{0, h, -h}, {0, h, h}, {1, 0, 0}}}},
        {0, 512, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}},
        {1024, 1536, {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}}},
        {1792, 128, {{{h, -hs22, -hc22}, {0, c22, -s22}, {h, hs22, hc22}}},
         {{{h, -hs22, hc22}, {0, c22, s22}, {-h, -hs22, hc22}}}},
    };
    auto expect_near = [](const Rotation& got, const Rotation& want, const char* what, const Case& c) {
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(got[col][row], want[col][row], 1e-6)
                    << what << " heading " << c.heading << " tilt " << c.tilt << " column " << col << " row " << row;
    };
    for (const auto& c : cases) {
        auto r = record(2);
        r.angle_y = -c.heading;  // the links face the negated angle
        Rope rope(r, 0.8f);
        rope.step = -256 * c.tilt;  // the end's tilt is -floor((length - 1) * step / 256)
        const auto end = rope.end_point();
        ASSERT_TRUE(end);
        ASSERT_EQ(end->heading, c.heading);
        ASSERT_EQ(end->tilt, c.tilt);
        const auto transform = rope.end_transform();
        ASSERT_TRUE(transform);
        expect_near(transform->columns, c.end, "end transform", c);
        expect_near(link_rotation(*end), c.link, "link rotation", c);
    }
}

TEST(Rope, FixedSin) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0}, {512, 65536}, {1024, 0}, {1536, -65536}, {2560, 65536}, {-512, -65536}, {256, 46340}, {1, 201},
    };
    for (const auto& [angle, value] : cases) EXPECT_EQ(fixed_sin(angle), value) << angle;
    EXPECT_EQ(fixed_sin(2560), fixed_sin(512));
    EXPECT_EQ(fixed_sin(1025), -fixed_sin(1023));
}

TEST(Rope, StateRoundTrip) {
    Rope rope(record(), 0.8f);
    rope.amplitude = 33;
    rope.phase = 1234;
    rope.step = -17;
    rope.push = 9;
    rope.direction = true;
    rope.previous_sum = -153;
    rope.attachments = {{3, 4, 5}, {7, 2, 0}};
    const auto state = rope.capture_state();
    Rope fresh(record(), 0.8f);
    fresh.attachments = {{9, 9, 9}};
    fresh.restore_state(state);
    EXPECT_EQ(fresh.capture_state(), state);
    EXPECT_EQ(fresh.attachments.size(), 2u);
    EXPECT_EQ(fresh.link_points(), rope.link_points());
}

TEST(Rope, HugeLengthsAreBounded) {
    Rope rope(record(std::uint64_t(1) << 62), 0.8f);
    EXPECT_EQ(rope.link_points().size(), kMaxGeometryLinks);
    EXPECT_TRUE(rope.end_point());
}

namespace {
kelva_base::Result<RopeRecord> parse(std::string_view text) {
    return parse_rope_record(kelva_base::json::parse(text).value());
}
}  // namespace

TEST(RopeRecord, ReadsEveryField) {
    auto r = parse(R"({"position":[1, -2.5, 3e1],"angle_y":300,"rope_type":33,"swing":300,"speed":0,
                       "length":12,"static_model":"CHAIN","unknown1":[4,5,6]})")
                 .value();
    EXPECT_EQ(r.position, (std::array<float, 3>{1.0f, -2.5f, 30.0f}));
    EXPECT_EQ(r.angle_y, 300);
    EXPECT_EQ(r.rope_type, 33);
    EXPECT_EQ(r.swing, 300);
    EXPECT_EQ(r.speed, 0);
    EXPECT_EQ(r.length, 12u);
    EXPECT_EQ(r.static_model, "CHAIN");
    EXPECT_TRUE(r.has_static_model);
    EXPECT_EQ(r.unknown1, (std::array<std::int32_t, 3>{4, 5, 6}));
    Rope rope(r, 0.8f);
    EXPECT_EQ(rope.amplitude, 300);
    EXPECT_EQ(rope.speed, 199);
}

TEST(RopeRecord, RefusalsAndDefaults) {
    const std::string base = R"("angle_y":1,"rope_type":0,"swing":2,"speed":3,"length":4)";
    const std::pair<std::string, const char*> refusals[] = {
        {R"({"position":[1,2],)" + base + "}", "rope record: position missing"},
        {R"({)" + base + "}", "rope record: position missing"},
        {R"({"position":[1,"x",3],)" + base + "}", "rope record: position axis 1"},
        {R"({"position":[1,2,null],)" + base + "}", "rope record: position axis 2"},
        {R"({"position":[1,2,3],"angle_y":1,"rope_type":0,"swing":2,"speed":2.5,"length":4})",
         "rope record: speed missing"},
        {R"({"position":[1,2,3],"angle_y":1,"rope_type":0,"swing":2,"speed":3})", "rope record: length missing"},
        {R"({"position":[1,2,3],"angle_y":9223372036854775808,"rope_type":0,"swing":2,"speed":3,"length":1})",
         "rope record: angle_y missing"},
        {R"([1,2,3])", "rope record: position missing"},
    };
    for (const auto& [text, message] : refusals) {
        auto result = parse(text);
        ASSERT_FALSE(result.ok()) << text;
        EXPECT_EQ(result.error().message(), message) << text;
    }
    auto r = parse(R"({"position":[1,2,3],"angle_y":4294967297,"rope_type":289,"swing":2,"speed":3,"length":-3,
                       "static_model":"","unknown1":[1,"x"]})")
                 .value();
    EXPECT_EQ(r.angle_y, 1);       // high bits dropped
    EXPECT_EQ(r.rope_type, 0x21);  // 289 & 0xff
    EXPECT_EQ(r.length, 0u);
    EXPECT_FALSE(r.static_model);
    EXPECT_FALSE(r.has_static_model);
    EXPECT_EQ(r.unknown1, (std::array<std::int32_t, 3>{1, 0, 0}));
    auto no_sounds = parse(R"({"position":[1,2,3],)" + base + "}").value();
    EXPECT_EQ(no_sounds.unknown1, (std::array<std::int32_t, 3>{0, 0, 0}));
}
