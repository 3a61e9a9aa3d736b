// labels: worlddocs
// The Actor models step on a metadata document and scene models built here.
#include <gtest/gtest.h>

#include "assets/player_export/actor_model_files.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/model3d_writer.hpp"

namespace pe = kelva_assets::player_export;
namespace fx = kelva_fixtures;
namespace json = kelva_base::json;
using olvex::import::kvx::positioning::PlacedModel;

namespace {

PlacedModel guard_model() {
    fx::SimpleModel layout;
    layout.vertices = {{256, 0, 0}, {0, 256, 0}, {0, 0, 256}};
    layout.faces = {fx::FaceFields{0, 0xFFF00100u, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}};
    layout.radius = 512;
    auto parsed = olvex::import::model3d::parse_model3d(fx::write_simple_model(layout));
    EXPECT_TRUE(parsed);
    PlacedModel placed;
    placed.model = std::move(*parsed);
    placed.name = "guard";  // found ignoring case
    return placed;
}

struct Case {
    const char* what;
    const char* metadata;
    std::set<std::string> weapons;
    std::vector<std::string> files;            // written, in order
    std::map<std::string, float> radii;
    const char* error = nullptr;               // whole chain
};

}  // namespace

TEST(ActorModelFiles, VariantsFilesRadiiAndRefusals) {
    const Case cases[] = {
        {"player with a texture set", R"({"actors":[{"script_name":"KELVA","raex":{"texture_id":3},
           "raan_entries":[{"file_path":"3dart\\guard.3dc"},{"file_path":"maps/Guard.3d"}]}]})",
         {}, {"12.player-models/GUARD-3.glb"}, {{"GUARD", 2.0f}}},
        {"other actors give no radius; set 0 is none", R"({"actors":[{"script_name":"X","raex":{"texture_id":0},
           "raan_entries":[{"file_path":"guard"}]},{"raan_entries":[{"file_path":"a/b\\GUARD.3d"}]}]})",
         {}, {"12.player-models/GUARD.glb"}, {}},
        {"same model with and without a set", R"({"actors":[{"script_name":"A","raan_entries":[{"file_path":"guard"}]},
           {"script_name":"B","raex":{"texture_id":65535},"raan_entries":[{"file_path":"guard"}]}]})",
         {}, {"12.player-models/GUARD.glb", "12.player-models/GUARD-65535.glb"}, {}},
        {"texture set too large", R"({"actors":[{"script_name":"KELVA","raex":{"texture_id":65536},
           "raan_entries":[{"file_path":"guard"}]}]})",
         {}, {}, {}, "actor \"KELVA\": invalid RAEX texture_id 65536"},
        {"texture set with a fraction", R"({"actors":[{"raex":{"texture_id":2.5},"raan_entries":[]}]})", {}, {}, {},
         "actor null: invalid RAEX texture_id 2.5"},
        {"no actors", R"({"actors":{}})", {}, {}, {}, "actor models: missing actors"},
        {"player without frame sources", R"({"actors":[{"script_name":"KELVA"}]})", {}, {}, {},
         "KELVA: missing frame sources"},
        {"path not text", R"({"actors":[{"script_name":"A","raan_entries":[{"file_path":1}]}]})", {}, {}, {},
         "A: missing frame-source path"},
        {"path ending in a separator", R"({"actors":[{"raan_entries":[{"file_path":"3dart\\"}]}]})", {}, {}, {},
         "unnamed actor: invalid frame-source name \"\""},
        {"name with a dash", R"({"actors":[{"script_name":"A","raan_entries":[{"file_path":"x/NAME-3.3d"}]}]})", {},
         {}, {}, "A: invalid frame-source name \"NAME-3\""},
        {"weapon name leaving the folder", R"({"actors":[]})", {"../x"}, {}, {},
         "weapon model ../x: unsafe model name \"../x\""},
        {"weapon name with a separator", R"({"actors":[]})", {"a\\b"}, {}, {},
         "weapon model a\\b: unsafe model name \"a\\\\b\""},
        {"actor model nowhere", R"({"actors":[{"raan_entries":[{"file_path":"ghost"}]}]})", {}, {}, {},
         "actor model GHOST: model GHOST: no standalone, placed or embedded model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto metadata = json::parse(c.metadata);
        ASSERT_TRUE(metadata);
        const std::vector<PlacedModel> scene = {guard_model()};
        const auto before = scene[0].model.faces;
        const olvex::import::original_registry::OriginalRegistry registry;
        const olvex::import::col::ColPalette palette{};
        pe::ActorModelInputs inputs;
        inputs.scene_models = &scene;
        inputs.registry = &registry;
        inputs.palette = &palette;
        inputs.weapon_models = c.weapons;
        fx::MemoryOutput out;
        auto radii = pe::export_actor_model_files(*metadata, inputs, "12.glb", out);
        if (c.error) {
            ASSERT_FALSE(radii);
            EXPECT_EQ(radii.error().chained(), c.error);
            continue;
        }
        ASSERT_TRUE(radii) << radii.error().chained();
        EXPECT_EQ(*radii, c.radii);
        EXPECT_EQ(out.written, c.files);
        for (const auto& file : c.files) {
            const std::string& glb = out.files.at(file);
            EXPECT_EQ(glb.substr(0, 4), "glTF");
            // The node carries the model's name.
            EXPECT_NE(glb.find("\"GUARD\""), std::string::npos);
        }
        // A texture set changes the written copy, never the scene's model.
        ASSERT_EQ(scene[0].model.faces.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(scene[0].model.faces[i].texture_data, before[i].texture_data);
    }
}
