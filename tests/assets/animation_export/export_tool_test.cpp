// labels: export tool
// jq reads the documents the Animations step writes: section keys in order,
// metadata sorted at every depth, the scripts identity carried over.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/animation_export/export.hpp"
#include "assets/scene/world_export.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_assets::animation_export;
namespace m3 = olvex::import::model3d;

TEST(AnimationDocumentsWithJq, OrderAndIdentity) {
    KELVA_REQUIRE_TOOL("jq");
    auto files = kelva_fixtures::demo_install_files({});
    std::sort(files.begin(), files.end());
    kelva_fixtures::MemorySource source;
    for (auto& [name, bytes] : files) source.add(name, std::string(bytes.begin(), bytes.end()));
    auto geometry = kelva_assets::scene::export_world_geometry(source, "1");
    ASSERT_TRUE(geometry);
    // Extra animation sections, in an order other than their keys'.
    auto map = geometry->map.map;
    for (const char* tag : {"RAST", "RAAN", "RANM"}) {
        olvex::import::kvx::KvxSection s;
        std::copy_n(tag, 4, s.header.tag.begin());
        s.payload = {7};
        map.sections.push_back(s);
    }
    ModelLookups none;
    none.resolve = [](const std::string& n, const std::vector<PlacedModel>&,
                      const kelva_assets::source::OriginalRegistry&) -> kelva_base::Result<m3::Model3d> {
        return kelva_base::Error("model " + n + ": no standalone, placed or embedded model");
    };
    none.archive = [](const std::string& n, const kelva_assets::source::OriginalRegistry&,
                      const std::optional<std::string>&) -> kelva_base::Result<m3::Model3d> {
        return kelva_base::Error("model " + n + ": no standalone, placed or embedded model");
    };
    kelva_fixtures::MemoryOutput out;
    ASSERT_TRUE(export_animations(map, geometry->map.placements.models, geometry->registry, 1, source, "1.glb", out, none));

    kelva_fixtures::TempDir dir;
    kelva_fixtures::write_file(dir / "1.animations", out.files.at("1.animations"));
    kelva_fixtures::write_file(dir / "1.scripts", out.files.at("1.scripts"));
    const std::string animations = (dir / "1.animations").string();
    auto jq = [](std::vector<std::string> args) {
        args.insert(args.begin(), "jq");
        auto r = kelva_fixtures::run_command(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    EXPECT_EQ(jq({"-c", ".sections | keys_unsorted", animations}), "[\"RAAN\",\"RAHD\",\"RANM\",\"RAST\"]\n");
    EXPECT_EQ(jq({"-c", ".metadata", animations}), jq({"-cS", ".metadata", animations}));
    const std::string id = jq({"-r", ".metadata.script_content_id", animations});
    EXPECT_EQ(id, jq({"-r", ".content_id", (dir / "1.scripts").string()}));
    EXPECT_GT(id.size(), 1u);
}
