// labels: worlddocs tool
// The demo world's exported documents read by outside tools: every actor model
// file through the Khronos validator, the player document through jq.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/player_export/actor_model_files.hpp"
#include "assets/scene/world_export.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/glb_validator.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/model3d_writer.hpp"
#include "fixtures/world_builder.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
namespace fx = kelva_fixtures;

namespace {

// The demo install with a surface key below the others, so that numeric and
// text order of the player document's surface keys differ.
fs::path demo_export(const fx::TempDir& dir) {
    const fs::path game = dir / "game";
    EXPECT_TRUE(fx::write_demo_install(game));
    std::string surfaces = fx::read_file(game / "SURFACE.INI");
    const std::string head = "[surfaces]\n";
    EXPECT_EQ(surfaces.rfind(head, 0), 0u);
    surfaces.insert(head.size(), "0, 9, sand\n");
    fx::write_file(game / "SURFACE.INI", surfaces);
    const fs::path cache = dir / "cache";
    auto st = kelva_assets::scene::export_world_quiet(kelva_assets::install::GameInstall{game}, "1", cache / "1.glb");
    EXPECT_TRUE(st) << st.error().chained();
    return cache;
}

// An actor model with a texture set, as the step writes it ("GUARD-3.glb").
std::string textured_actor_model() {
    auto parsed = olvex::import::model3d::parse_model3d(fx::quad_strip_model(2, 12, 1, 9));
    EXPECT_TRUE(parsed);
    olvex::import::kvx::positioning::PlacedModel placed;
    placed.model = std::move(*parsed);
    placed.name = "GUARD";
    const std::vector<olvex::import::kvx::positioning::PlacedModel> scene = {placed};
    const olvex::import::original_registry::OriginalRegistry registry;
    const olvex::import::col::ColPalette palette{};
    kelva_assets::player_export::ActorModelInputs inputs;
    inputs.scene_models = &scene;
    inputs.registry = &registry;
    inputs.palette = &palette;
    auto metadata = kelva_base::json::parse(
        R"({"actors":[{"script_name":"KELVA","raex":{"texture_id":3},"raan_entries":[{"file_path":"guard"}]}]})");
    EXPECT_TRUE(metadata);
    fx::MemoryOutput out;
    auto radii = kelva_assets::player_export::export_actor_model_files(*metadata, inputs, "1.glb", out);
    EXPECT_TRUE(radii) << radii.error().chained();
    return out.files.at("1.player-models/GUARD-3.glb");
}

}  // namespace

TEST(WorldDocumentsTools, EveryActorModelFilePassesTheKhronosValidator) {
    KELVA_REQUIRE_GLB_VALIDATOR();
    fx::TempDir dir;
    const fs::path cache = demo_export(dir);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(cache / "1.player-models"))
        files.emplace_back(entry.path().filename().string(), fx::read_file(entry.path()));
    ASSERT_FALSE(files.empty());
    files.emplace_back("GUARD-3.glb", textured_actor_model());
    for (const auto& [name, bytes] : files) {
        auto report = fx::validate_glb(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(report) << name;
        EXPECT_EQ(report->errors, 0) << name << ": " << report->report;
    }
}

TEST(WorldDocumentsTools, PlayerDocumentShapeReadByJq) {
    KELVA_REQUIRE_TOOL("jq");
    fx::TempDir dir;
    const fs::path cache = demo_export(dir);
    const std::string doc = fx::read_file(cache / "1.player");
    auto jq = [&](const std::string& filter) { return fx::run_command({"jq", "-e", "-c", filter}, doc); };
    const auto whole = jq("type");
    ASSERT_EQ(whole.status, 0) << whole.err;

    EXPECT_EQ(jq("keys_unsorted").out,
              "[\"version\",\"world\",\"model_radii\",\"control_codes\",\"settings\",\"definition\",\"heights\","
              "\"water\",\"terrain_textures\",\"collision\"]\n");
    EXPECT_EQ(jq(".collision | keys_unsorted").out,
              "[\"sphere_object_scale\",\"model_visibility\",\"actor_models\",\"placements\",\"models\","
              "\"unsupported\",\"texture_surfaces\"]\n");
    EXPECT_EQ(jq(".collision.model_visibility | keys_unsorted").out, "[\"center\",\"half_extent\",\"nodes\"]\n");
    EXPECT_EQ(jq("[.heights, .water, .terrain_textures] | map(length)").out, "[65536,65536,65536]\n");
    // Surface keys in ascending numeric order, which is not their text order.
    EXPECT_EQ(jq(".collision.texture_surfaces | keys_unsorted").out, "[\"9\",\"130\",\"131\",\"65535\"]\n");
    EXPECT_EQ(jq(".collision.texture_surfaces | keys_unsorted | map(tonumber) | . == sort").out, "true\n");

    // The environment document of the same export, end to end.
    const std::string env = fx::read_file(cache / "1.environment");
    auto jq_env = [&](const std::string& filter) { return fx::run_command({"jq", "-e", "-c", filter}, env); };
    EXPECT_EQ(jq_env(".terrain_heights.heights | length").out, "65536\n");
    EXPECT_EQ(jq_env("keys_unsorted | length").out, "14\n");
}
