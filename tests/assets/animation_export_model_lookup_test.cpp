// labels: worlddocs
// Model look-ups by name: placed models, standalone files, ROB archives.
#include <gtest/gtest.h>

#include "assets/animation_export/model_lookup.hpp"
#include "fixtures/model3d_writer.hpp"
#include "fixtures/rob_writer.hpp"

namespace ae = kelva_assets::animation_export;
namespace fx = kelva_fixtures;
using olvex::import::original_registry::OriginalFileKind;
using olvex::import::original_registry::OriginalRegistry;
using olvex::import::original_registry::RegisteredOriginal;

namespace {

fx::ByteVec model_bytes(std::uint32_t radius) {
    fx::SimpleModel layout;
    layout.vertices = {{256, 0, 0}, {0, 256, 0}, {0, 0, 256}};
    layout.faces = {fx::FaceFields{0, 0xFFF00100u, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}};
    layout.radius = radius;
    return fx::write_simple_model(layout);
}

void add(OriginalRegistry& registry, const std::string& key, const std::string& path, OriginalFileKind kind,
         std::optional<fx::ByteVec> bytes) {
    registry.entries[key] = RegisteredOriginal{key, path, kind, std::move(bytes)};
}

fx::ByteVec archive(std::vector<fx::RobSegmentFields> segments) {
    fx::RobFields rob;
    rob.segments = std::move(segments);
    return fx::write_rob(rob);
}

}  // namespace

TEST(ModelLookup, ArchiveSegmentsByTypeAndFilter) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, fx::ByteVec>> archives;  // path, bytes
        std::optional<std::string> filter;
        std::optional<std::uint32_t> radius;  // found model's
        const char* error = nullptr;
    };
    const Case cases[] = {
        {"embedded, name ignoring case", {{"fxart/a.rob", archive({{"sword", 0, model_bytes(256)}})}}, {}, 256},
        {"type 256 too", {{"fxart/a.rob", archive({{"SWORD", 256, model_bytes(512)}})}}, {}, 512},
        {"equal payloads in two archives",
         {{"fxart/a.rob", archive({{"SWORD", 0, model_bytes(7)}})}, {"fxart/b.rob", archive({{"SWORD", 0, model_bytes(7)}})}},
         {}, 7},
        {"different payloads",
         {{"fxart/a.rob", archive({{"SWORD", 0, model_bytes(7)}})}, {"fxart/b.rob", archive({{"SWORD", 0, model_bytes(8)}})}},
         {}, {}, "model SWORD: conflicting archive payloads; archive selection unsupported"},
        {"the filter keeps only its archive",
         {{"fxart/a.rob", archive({{"SWORD", 0, model_bytes(7)}})}, {"fxart/b.rob", archive({{"SWORD", 0, model_bytes(8)}})}},
         "FXART/B.ROB", 8},
        {"reference to a standalone file", {{"fxart/a.rob", archive({{"SWORD", 512, {}}})}}, {}, {},
         "fxart/a.rob: model SWORD references a missing standalone 3DC"},
        {"empty embedded payload", {{"fxart/a.rob", archive({{"SWORD", 0, {}}})}}, {}, {},
         "fxart/a.rob: model SWORD has unsupported archive segment type 0"},
        {"other type", {{"fxart/a.rob", archive({{"SWORD", 3, {1, 2}}})}}, {}, {},
         "fxart/a.rob: model SWORD has unsupported archive segment type 3"},
        {"absent", {{"fxart/a.rob", archive({{"OTHER", 0, model_bytes(7)}})}}, {}, {},
         "model SWORD: no standalone, placed or embedded model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OriginalRegistry registry;
        for (const auto& [path, bytes] : c.archives) add(registry, path, path, OriginalFileKind::Rob, bytes);
        auto found = ae::archive_model("SWORD", registry, c.filter);
        if (c.error) {
            ASSERT_FALSE(found);
            EXPECT_EQ(found.error().chained(), c.error);
        } else {
            ASSERT_TRUE(found) << found.error().chained();
            EXPECT_EQ(found->header.radius, *c.radius);
        }
    }
}

TEST(ModelLookup, PlacedBeforeStandaloneBeforeArchive) {
    OriginalRegistry registry;
    add(registry, "a.rob", "maps/a.rob", OriginalFileKind::Rob, archive({{"GUARD", 0, model_bytes(1)}}));
    std::vector<olvex::import::kvx::positioning::PlacedModel> placed;
    EXPECT_EQ(ae::resolve_model("guard", placed, registry)->header.radius, 1u);

    add(registry, "guard", "3dart/GUARD.3DC", OriginalFileKind::Model3dc, model_bytes(2));
    EXPECT_EQ(ae::resolve_model("guard", placed, registry)->header.radius, 2u);

    placed.emplace_back();
    placed.back().name = "Guard";
    placed.back().model = *olvex::import::model3d::parse_model3d(model_bytes(3));
    EXPECT_EQ(ae::resolve_model("GUARD", placed, registry)->header.radius, 3u);

    // A standalone entry whose bytes were never read fails by its path.
    add(registry, "hat", "3dart/HAT.3D", OriginalFileKind::Model3d, std::nullopt);
    auto hat = ae::resolve_model("HAT", placed, registry);
    ASSERT_FALSE(hat);
    EXPECT_EQ(hat.error().message(), "model bytes absent: 3dart/HAT.3D");
}
