// labels: export
// The Animations step on the demo world: both documents, the model names it
// needs, lookups that fail, and the map faults that end it.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/animation/animations.hpp"
#include "assets/animation_export/export.hpp"
#include "assets/scene/world_export.hpp"
#include "assets/script/scripts_document.hpp"
#include "base/json.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"

using namespace kelva_assets::animation_export;
using kelva_fixtures::MemoryOutput;
using kelva_fixtures::MemorySource;
namespace m3 = olvex::import::model3d;

namespace {

MemorySource demo_source() {
    auto files = kelva_fixtures::demo_install_files({});
    std::sort(files.begin(), files.end());
    MemorySource source;
    for (auto& [name, bytes] : files) source.add(name, std::string(bytes.begin(), bytes.end()));
    return source;
}

// Placed models by name; anything else is reported missing.
ModelLookups placed_only() {
    ModelLookups l;
    l.resolve = [](const std::string& name, const std::vector<PlacedModel>& placed,
                   const kelva_assets::source::OriginalRegistry&) -> kelva_base::Result<m3::Model3d> {
        for (const auto& p : placed)
            if (p.name == name) return p.model;
        return kelva_base::Error(fmt::format("model {}: no standalone, placed or embedded model", name));
    };
    l.archive = [](const std::string& name, const kelva_assets::source::OriginalRegistry&,
                   const std::optional<std::string>&) -> kelva_base::Result<m3::Model3d> {
        return kelva_base::Error(fmt::format("model {}: no standalone, placed or embedded model", name));
    };
    return l;
}

}  // namespace

TEST(AnimationStep, WritesTheScriptsAndAnimationsDocumentsTiedByContentId) {
    const MemorySource source = demo_source();
    auto geometry = kelva_assets::scene::export_world_geometry(source, "1");
    ASSERT_TRUE(geometry) << geometry.error().chained();
    MemoryOutput out;
    auto r = export_animations(geometry->map.map, geometry->map.placements.models, geometry->registry, 1, source,
                               "1.glb", out, placed_only());
    ASSERT_TRUE(r) << r.error().chained();
    EXPECT_EQ(out.written, (std::vector<std::string>{"1.scripts", "1.animations"}));
    // Read in file order: the check below is on the order as written.
    auto doc = kelva_base::json::parse_ordered(out.files.at("1.animations"));
    ASSERT_TRUE(doc) << doc.error().message();
    auto scripts = kelva_base::json::parse(out.files.at("1.scripts"));
    ASSERT_TRUE(scripts);
    const auto* metadata = doc->find("metadata");
    ASSERT_TRUE(metadata);
    ASSERT_TRUE(metadata->find("script_content_id"));
    EXPECT_EQ(metadata->find("script_content_id")->as_string(), scripts->find("content_id")->as_string());
    ASSERT_TRUE(metadata->find("animation_scripts"));
    // Members at every depth of the metadata are in byte order.
    std::function<void(const kelva_base::json::Value&)> sorted = [&](const kelva_base::json::Value& v) {
        if (v.is_object()) {
            const auto& m = v.as_object();
            for (std::size_t i = 1; i < m.size(); ++i) EXPECT_LT(m[i - 1].first, m[i].first);
            for (const auto& [k, child] : m) sorted(child);
        } else if (v.is_array()) {
            for (const auto& child : v.as_array()) sorted(child);
        }
    };
    sorted(*metadata);
    // The weapon comes from the archive named like the map; these lookups do not
    // search archives, so its models are listed as unsupported with the world.
    EXPECT_EQ(r->weapon_archive, "fxart/ISLAND.ROB");
    EXPECT_EQ(r->weapon_models, (std::set<std::string>{"HILT", "SWORD"}));
    const auto* unsupported = doc->find("unsupported");
    ASSERT_TRUE(unsupported && unsupported->find("SWORD"));
    EXPECT_EQ(unsupported->find("SWORD")->as_string(), "world 1: model SWORD: no standalone, placed or embedded model");
    EXPECT_TRUE(doc->find("sections")->find("RAHD"));
}

TEST(AnimationStep, ADuplicateSectionEndsTheStepAfterTheScriptsDocument) {
    const MemorySource source = demo_source();
    auto geometry = kelva_assets::scene::export_world_geometry(source, "1");
    ASSERT_TRUE(geometry);
    auto map = geometry->map.map;
    olvex::import::kvx::KvxSection ranm;
    ranm.header.tag = {'R', 'A', 'N', 'M'};
    ranm.payload = {1, 2};
    map.sections.insert(map.sections.begin(), 2, ranm);
    MemoryOutput out;
    auto r = export_animations(map, geometry->map.placements.models, geometry->registry, 1, source, "1.glb", out,
                               placed_only());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "world 1: duplicate animation section RANM");
    EXPECT_EQ(out.written, std::vector<std::string>{"1.scripts"});
}

TEST(AnimationStep, NeededModelNames) {
    auto parse = [](const char* text) { return *kelva_base::json::parse_ordered(text); };
    olvex::import::kvx::KvxMap map;
    struct Case {
        const char* metadata;
        std::set<std::string> names;  // with the weapon "Blade" as written
        const char* error;
    } cases[] = {
        {R"({"actors":[{"script_name":"A","raan_entries":[{"file_path":"maps\\walk.3d"},{"file_path":"RUN.3DC"}]},
                       {"script_name":"B"},{"script_name":"C","raan_entries":5}]})",
         {"Blade", "RUN", "WALK"}, nullptr},
        {R"({"actors":[]})", {"Blade"}, nullptr},
        {R"({"actors":{}})", {}, "olvex metadata: missing actors"},
        {R"({})", {}, "olvex metadata: missing actors"},
        {R"({"actors":[{"raan_entries":[{"file_path":7}]}]})", {}, "RAAN file_path missing"},
    };
    for (const Case& c : cases) {
        auto r = needed_models(map, parse(c.metadata), {"Blade"}, {});
        if (c.error) {
            ASSERT_FALSE(r) << c.metadata;
            EXPECT_EQ(r.error().message(), c.error);
        } else {
            ASSERT_TRUE(r) << c.metadata << ": " << r.error().message();
            EXPECT_EQ(*r, c.names) << c.metadata;
        }
    }
}
