// labels: launch
#include <gtest/gtest.h>

#include <cmath>

#include "app/launch.hpp"
#include "app/window_settings.hpp"

using namespace kelva_app::launch;

namespace {

template <class T>
std::string reason(const Checked<T>& r) {
    return r.index() == 1 ? std::get<1>(r) : std::string();
}

}  // namespace

TEST(ParseScene, AcceptsAndUpperCases) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"island", "ISLAND"}, {"12", "12"}, {"map_01", "MAP_01"}, {"Zz9_", "ZZ9_"}};
    for (const auto& c : cases) {
        auto r = parse_scene(c.in);
        ASSERT_EQ(r.index(), 0u) << c.in;
        EXPECT_EQ(std::get<0>(r), c.out);
    }
}

TEST(ParseScene, RefusesEverythingElse) {
    for (const char* in : {"", "MAP-1", "a b", "caf\xc3\xa9", "x.y", " ISLAND"})
        EXPECT_EQ(reason(parse_scene(in)), "scene must be a WORLD.INI ID or an alphanumeric map stem") << in;
}

TEST(ParseView, PlainPlacement) {
    auto r = parse_view("0,0,0,0,0,0,1");
    ASSERT_EQ(r.index(), 0u);
    Placement p = std::get<0>(r);
    EXPECT_EQ(p.translation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(p.rotation, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(p.scale, (std::array<float, 3>{1, 1, 1}));
}

TEST(ParseView, NormalisesNearUnitRotation) {
    auto r = parse_view("1,2,3,0,0,0.6,0.8");
    ASSERT_EQ(r.index(), 0u);
    const auto& q = std::get<0>(r).rotation;
    float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    EXPECT_NEAR(len, 1.0f, 1e-6f);
    EXPECT_EQ(std::get<0>(r).translation, (std::array<float, 3>{1, 2, 3}));

    // Slightly above one, within the tolerance: normalised to exactly (0,0,0,1).
    auto near = parse_view("0,0,0,0,0,0,1.00005");
    ASSERT_EQ(near.index(), 0u);
    EXPECT_EQ(std::get<0>(near).rotation, (std::array<float, 4>{0, 0, 0, 1}));
    // Outside the tolerance either way.
    EXPECT_EQ(reason(parse_view("0,0,0,0,0,0,1.0002")), "view requires a finite position and a unit quaternion");
    EXPECT_EQ(reason(parse_view("0,0,0,0,0,0,0.9998")), "view requires a finite position and a unit quaternion");
}

TEST(ParseView, RefusalTable) {
    const std::string count = "view requires seven finite numbers: x,y,z,qx,qy,qz,qw";
    const std::string unit = "view requires a finite position and a unit quaternion";
    struct Case {
        const char* in;
        const std::string& why;
    } cases[] = {
        {"0, 0,0,0,0,0,1", count}, {"0,0,0,0,0,0,1,", count}, {"0,0,0,0,0,1", count},
        {"0,0,0,0,0,0,0,1", count}, {"", count}, {"0,0,.,0,0,0,1", count},
        {"0,0,0x1,0,0,0,1", count}, {"0,0,1e,0,0,0,1", count}, {"0,0,inf,0,0,0,1", unit},
        {"0,0,0,0,0,0,nan", unit}, {"0,0,1e50,0,0,0,1", unit}, {"0,0,0,0,0,0,0", unit},
        {"0,0,0,0,0,0,-Infinity", unit},
    };
    for (const auto& c : cases) EXPECT_EQ(reason(parse_view(c.in)), c.why) << c.in;
    // Number forms that are accepted.
    EXPECT_EQ(parse_view("5.,.5,+1e2,0,0,0,1").index(), 0u);
    EXPECT_EQ(parse_view("-0,0,0,0,0,0,1E0").index(), 0u);
}

TEST(ParseMovieAndVolume, Table) {
    EXPECT_EQ(std::get<0>(parse_movie("0")), 0u);
    EXPECT_EQ(std::get<0>(parse_movie("+3")), 3u);
    EXPECT_EQ(std::get<0>(parse_movie("18446744073709551615")), 18446744073709551615ull);
    for (const char* bad : {"-1", "", "3x", "+", "-", "18446744073709551616", "++1", " 1"})
        EXPECT_EQ(parse_movie(bad).index(), 1u) << bad;

    EXPECT_EQ(std::get<0>(parse_volume("0")), 0);
    EXPECT_EQ(std::get<0>(parse_volume("100")), 100);
    EXPECT_EQ(std::get<0>(parse_volume("+50")), 50);
    for (const char* bad : {"101", "-1", "", "5%", "99999999999999999999"})
        EXPECT_EQ(parse_volume(bad).index(), 1u) << bad;
    EXPECT_NE(reason(parse_volume("101")).find("0..=100"), std::string::npos);
}

TEST(VolumeScale, PercentToFactor) {
    EXPECT_EQ(volume_scale(std::nullopt), 1.0f);
    EXPECT_EQ(volume_scale(0), 0.0f);
    EXPECT_EQ(volume_scale(50), 0.5f);
    EXPECT_EQ(volume_scale(100), 1.0f);
}

TEST(PrimaryWindow, SizeAndPresentModeVariables) {
    using kelva_app::PresentMode;
    auto w = kelva_app::primary_window_from("kelva", std::nullopt, std::nullopt);
    EXPECT_EQ(w.title, "kelva");
    EXPECT_EQ(w.width, 1280u);
    EXPECT_EQ(w.height, 720u);
    EXPECT_EQ(w.present_mode, PresentMode::Fifo);

    for (const char* good : {"1920x1080", "+1920x+1080", "01920x01080"}) {
        auto g = kelva_app::primary_window_from("kelva", std::string(good), std::nullopt);
        EXPECT_EQ(g.width, 1920u) << good;
        EXPECT_EQ(g.height, 1080u) << good;
    }
    auto big = kelva_app::primary_window_from("kelva", std::string("4294967295x4294967295"), std::nullopt);
    EXPECT_EQ(big.width, 4294967295u);
    for (const char* bad : {"1920X1080", " 1920x1080", "1920x1080 ", "1920 x1080", "1920x", "x1080", "1920",
                            "1920x1080x1", "-1920x1080", "0x1080", "1920x0", "+x1080", "4294967296x1080", ""}) {
        auto b = kelva_app::primary_window_from("kelva", std::string(bad), std::nullopt);
        EXPECT_EQ(b.width, 1280u) << bad;
        EXPECT_EQ(b.height, 720u) << bad;
    }
    EXPECT_EQ(kelva_app::primary_window_from("k", std::nullopt, std::string("vsync")).present_mode, PresentMode::AutoVsync);
    EXPECT_EQ(kelva_app::primary_window_from("k", std::nullopt, std::string("novsync")).present_mode,
              PresentMode::AutoNoVsync);
    for (const char* bad : {"VSync", "no-vsync", " vsync", "vsync ", ""})
        EXPECT_EQ(kelva_app::primary_window_from("k", std::nullopt, std::string(bad)).present_mode, PresentMode::Fifo)
            << bad;
}
