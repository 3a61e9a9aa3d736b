// labels: worlddocs
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <filesystem>
#include <fstream>

#include "assets/environment/step.hpp"
#include "assets/source/cache_output.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/environment_world.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/qvb_writer.hpp"
#include "fixtures/settings_ini_writer.hpp"
#include "fixtures/system_ini_writer.hpp"
#include "fixtures/wld_writer.hpp"
#include "fixtures/world_builder.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/wld.hpp"

namespace e = kelva_assets::environment;
namespace fx = kelva_fixtures;
using fx::ByteVec;

namespace {

std::string text(const ByteVec& b) { return std::string(b.begin(), b.end()); }

using World = fx::EnvironmentWorld;
using fx::picture;

std::string failure(const kelva_base::Result<e::Environment>& r) {
    if (r) return "";
    std::string out = r.error().message();
    for (const auto& c : r.error().causes()) out += " / " + c;
    return out;
}

}  // namespace

TEST(EnvironmentStep, SyntheticWorld) {
    World w;
    const auto env = w.build();
    ASSERT_TRUE(env) << failure(env);
    ASSERT_TRUE(env->sky);
    EXPECT_EQ(env->sky->width, 2u);
    EXPECT_EQ(env->sky->rgba.size(), 16u);
    EXPECT_EQ(env->sky->level, -3500.0f);
    EXPECT_EQ(env->sky->scale, 2000.0f);
    ASSERT_TRUE(env->sky->sun);
    const auto& sun = *env->sky->sun;
    EXPECT_EQ(sun.center[0], -16000.0f);
    EXPECT_TRUE(sun.center[1] == 0.0f && std::signbit(sun.center[1]));
    EXPECT_TRUE(sun.center[2] == 0.0f && std::signbit(sun.center[2]));
    // (12800 / 100) x 256 x 1/256 x 1/2 = 64 per pixel.
    EXPECT_EQ(sun.half_size, (std::array<float, 2>{256.0f, 128.0f}));
    EXPECT_EQ(sun.color, (e::Rgb{255, 255, 200}));
    EXPECT_EQ(env->background, (e::Rgb{10, 20, 30}));
    EXPECT_EQ(env->clipping, (std::array<float, 2>{10.0f, 20000.0f}));
    EXPECT_EQ(env->fog_table[0], (std::array<std::uint8_t, 4>{20, 20, 20, 20}));  // FOG3 over FOG
    EXPECT_EQ(env->fog_table[10], (std::array<std::uint8_t, 4>{90, 90, 90, 90}));
    EXPECT_EQ(env->texture_scale, (std::array<std::int32_t, 2>{2, 2}));
    ASSERT_TRUE(env->terrain_heights && env->water && env->terrain_lighting);
    EXPECT_EQ(env->terrain_heights->side, 256u);
    EXPECT_EQ(env->terrain_heights->heights[256 * 127], -7760.0f);
    EXPECT_EQ(env->water->parameters, (e::Vec3{4, 2, 3}));
    EXPECT_TRUE(env->water->animated_vertices[256 * 3 + 3]);
    EXPECT_FALSE(env->water->animated_vertices[256 * 4 + 3]);
    EXPECT_EQ(env->effects->ambient_brightness, std::int16_t{-25536});  // 40000 as 16 bits
    EXPECT_EQ(env->effects->images.size(), 5u);
    EXPECT_EQ(env->water_textures, (std::vector<std::uint16_t>{130}));
    EXPECT_EQ(env->world_palette[0], (e::Rgb{0, 0, 0}));
    EXPECT_EQ(env->world_palette[1], (e::Rgb{20, 28, 32}));  // 21, 28, 35 with two bits cleared
    EXPECT_TRUE(e::validate_environment(*env));
}

TEST(EnvironmentStep, WorldRules) {
    struct Case {
        const char* what;
        std::function<void(World&)> edit;
        std::string error;  // "" = builds
        std::function<bool(const e::Environment&)> holds = nullptr;
    };
    const Case cases[] = {
        {"sky_disable not a number", [](World& w) { w.system.set("vantle", "sky_disable", "x"); },
         "SYSTEM.INI [vantle] sky_disable / invalid digit found in string"},
        {"sky_disable 0", [](World& w) { w.system.set("vantle", "sky_disable", "0"); }, "",
         [](const e::Environment& v) { return v.sky.has_value(); }},
        {"sky_disable 1", [](World& w) { w.system.set("vantle", "SKY_DISABLE", "1"); }, "",
         [](const e::Environment& v) { return !v.sky; }},
        // The [vantle] scan keeps the sky on for 2, but the typed SYSTEM.INI reader that
        // the lights and effects need refuses 2 as a switch: the step fails with its text.
        {"sky_disable 2", [](World& w) { w.system.set("vantle", "sky_disable", "2"); },
         "Parse error: SYSTEM.INI [vantle] sky_disable, line 53: expected 0/1, no/yes, off/on, or false/true, got \"2\""},
        {"two sky images", [](World& w) { w.files["fxart/SKY.QVB"] = text(fx::texture_bank({fx::pattern_image(0, 1, 1), fx::pattern_image(1, 1, 1)})); },
         "world 3: world_skyfx / unsupported multi-frame sky QVB"},
        {"two sky frames", [](World& w) { w.files["fxart/SKY.QVB"] = text(picture(1, 1, 2)); },
         "world 3: world_skyfx / unsupported multi-frame sky QVB"},
        {"sky 8193 wide", [](World& w) { w.files["fxart/SKY.QVB"] = text(picture(8193, 1)); }, "invalid sky dimensions"},
        {"sky outside fxart", [](World& w) { w.world_keys["world_skyfx"] = "../SKY.QVB"; },
         "world 3: world_skyfx / invalid asset path fxart/../SKY.QVB"},
        {"sunangle 2047", [](World& w) { w.world_keys["world_sunangle"] = "2047"; }, ""},
        {"sunangle 2048", [](World& w) { w.world_keys["world_sunangle"] = "2048"; },
         "world 3: world_skyfx / world 3: world_sunangle must be below 2048"},
        {"sunscale 40000", [](World& w) { w.world_keys["world_sunscale"] = "40000"; },
         "world 3: world_skyfx / world 3: invalid world_sunscale"},
        {"sun missing", [](World& w) { w.files.erase("fxart/SUN.QVB"); },
         "world 3: world_skyfx / missing original file fxart/SUN.QVB"},
        {"skylevel 0 default", [](World& w) { w.world_keys["world_skylevel"] = "0"; }, "",
         [](const e::Environment& v) { return v.sky->level == -3500.0f; }},
        {"skyspeed 300", [](World& w) { w.world_keys["world_skyspeed"] = "300"; },
         "world 3: world_skyfx / world 3: world_skyspeed / number too large to fit in target type"},
        {"fog rgb two", [](World& w) { w.world_keys["world_fogrgb"] = "10,20"; }, "world 3: world_fogrgb requires three RGB bytes"},
        {"fog rgb 300", [](World& w) { w.world_keys["world_fogrgb"] = "10,20,300"; },
         "world 3: world_fogrgb requires three RGB bytes / number too large to fit in target type"},
        {"front 0", [](World& w) { w.system.set("vantle", "front_plane", "0"); }, "world 3: invalid front_plane/back_plane range"},
        {"back plane below front", [](World& w) { w.world_keys["world_back_plane"] = "5"; }, "world 3: invalid front_plane/back_plane range"},
        {"no front plane", [](World& w) { w.system.remove("vantle", "front_plane"); }, "SYSTEM.INI [vantle] missing front_plane"},
        {"wave of two", [](World& w) { w.world_keys["world_wave"] = "4,2"; }, "world 3: world_wave requires three parameters"},
        {"only FOG.INI", [](World& w) { w.files.erase("fxart/FOG3.INI"); }, "",
         [](const e::Environment& v) { return v.fog_table[15][2] == 5; }},
        {"no fog file", [](World& w) { w.files.erase("fxart/FOG3.INI"); w.files.erase("fxart/FOG.INI"); }, "",
         [](const e::Environment& v) { return v.fog_table == e::FogTable{}; }},
        {"text scale 3", [](World& w) { w.system.set("3dfx", "text_scale", "3,2"); },
         "Glide texture 1x1: unsupported SYSTEM.INI [3dfx] text_scale factor"},
    };
    for (const Case& c : cases) {
        World w;
        c.edit(w);
        const auto env = w.build();
        EXPECT_EQ(failure(env), c.error) << c.what;
        if (env && c.holds) {
            EXPECT_TRUE(c.holds(*env)) << c.what;
        }
    }
}

TEST(EnvironmentStep, WorldWithoutTerrain) {
    World w;
    w.world_keys["world_wave"] = "not parsed";
    auto in = w.inputs();
    in.world.reset();
    in.terrain = nullptr;
    const auto env = e::build_environment(w.source(), in);
    ASSERT_TRUE(env) << failure(env);
    EXPECT_FALSE(env->sky || env->terrain_heights || env->water || env->terrain_lighting);
}

TEST(EnvironmentStep, BuildsTheScriptsWhenNoProgramsAreGiven) {
    World w;
    auto in = w.inputs();
    in.script_programs.reset();
    // This install lacks settings the scripts builder needs: its error is the step's.
    const auto env = e::build_environment(w.source(), in);
    EXPECT_EQ(failure(env), "world 3 script clock / SYSTEM.INI [system] normal_frame_rate missing");
}

TEST(EnvironmentStep, WritesOnceAndNothingOnFailure) {
    World w;
    fx::MemoryOutput out;
    ASSERT_TRUE(e::export_environment(w.source(), w.inputs(), "TOWN", out));
    ASSERT_EQ(out.written, (std::vector<std::string>{"TOWN.environment"}));
    const auto back = e::read_environment(out.files["TOWN.environment"]);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *w.build());

    World bad;
    bad.world_keys["world_fogrgb"] = "1";
    fx::MemoryOutput none;
    EXPECT_FALSE(e::export_environment(bad.source(), bad.inputs(), "TOWN", none));
    EXPECT_TRUE(none.written.empty());
}

TEST(EnvironmentStep, RerunLeavesTheFileAlone) {
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("kelva-env-{}", ::getpid());
    std::filesystem::create_directories(dir);
    World w;
    const auto env = w.build();
    ASSERT_TRUE(env);
    const std::string json = e::environment_json(*env);
    const auto target = dir / "TOWN.environment";
    const kelva_base::Bytes bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    ASSERT_TRUE(kelva_assets::source::write_if_changed(target, bytes));
    const auto first = std::filesystem::last_write_time(target);
    // Same record, same bytes: the second export leaves file and time untouched.
    const std::string again = e::environment_json(*w.build());
    EXPECT_EQ(again, json);
    ASSERT_TRUE(kelva_assets::source::write_if_changed(
        target, kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(again.data()), again.size())));
    EXPECT_EQ(std::filesystem::last_write_time(target), first);
    std::filesystem::remove_all(dir);
}
