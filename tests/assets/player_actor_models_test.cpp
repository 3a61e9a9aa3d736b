// labels: worlddocs
#include <gtest/gtest.h>

#include "assets/player_export/actor_models.hpp"
#include "fixtures/kvx_writer.hpp"
#include "fixtures/rob_writer.hpp"
#include "fixtures/world_builder.hpp"

namespace pe = kelva_assets::player_export;
namespace kvx = olvex::import::kvx;
namespace fx = kelva_fixtures;
using olvex::import::GameFileKind;

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> name(std::string_view s) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < s.size() && i < N; ++i) out[i] = std::uint8_t(s[i]);
    return out;
}

kvx::MpobRecord live(std::string_view script, std::string_view model = "", std::uint8_t is_static = 0,
                     std::uint8_t type = 1) {
    kvx::MpobRecord r;
    r.object_type = type;
    r.script_name = name<9>(script);
    r.model_name = name<9>(model);
    r.is_static = is_static;
    return r;
}

struct Fixture {
    fx::ByteVec rock = fx::quad_strip_model(2, 12, 1, 9);
    fx::ByteVec pillar = fx::quad_strip_model(3, 12, 1, 9);
    olvex::import::original_registry::OriginalRegistry registry;
    olvex::import::rob::RobArchive archive;

    Fixture() {
        registry.root = "/install";
        registry.entries["ROCK"] = {"ROCK", "/install/3dart/ROCK.3D", GameFileKind::Model3d, rock};
        fx::RobFields layout;
        layout.segments = {{.name = "ROCK", .type = 0, .data = rock, .attribute16 = 5},
                           {.name = "PILLAR", .type = 0, .data = pillar, .attribute16 = 2}};
        archive = *olvex::import::rob::parse_rob(fx::write_rob(layout));
    }

    kvx::KvxMap map(const std::vector<kvx::MpobRecord>& objects, const std::vector<std::string>& ropes) const {
        fx::RahdRecord none{.name = "STATUE"};
        fx::RahdRecord animated{.name = "WOLF"};
        animated.raan_count = 2;
        fx::RahdRecord single{.name = "DOOR"};
        single.raan_count = 1;
        single.anim_control_prefix = -1;
        std::vector<kvx::MprpRecord> rope_records;
        for (const auto& r : ropes) {
            kvx::MprpRecord m;
            m.static_model = r;
            rope_records.push_back(m);
        }
        fx::KvxWriter w;
        w.section("RAHD", fx::rahd_payload({none, animated, single}))
            .section("RAAN", fx::raan_entries({{1, 0, "3dart\\pillar.3d"}}))
            .section("MPOB", fx::mpob_payload(objects));
        if (!rope_records.empty()) w.section("MPRP", fx::mprp_payload(rope_records));
        w.end();
        return *kvx::load_kvx(w.bytes());
    }
};

}  // namespace

TEST(ActorModels, LiveObjectsAndRopes) {
    Fixture f;
    const auto map = f.map({live("statue", "ROCK", 1), live("STATUE", "ROCK", 0), live("WOLF"), live("DOOR"),
                            live("NOSUCH"), live("STATUE", "ROCK", 1, 2)},
                           {"ROCK.3DC", "", "a/PILLAR"});
    const auto got = pe::actor_collision_models(map, f.registry, f.archive, 3);
    ASSERT_TRUE(got) << got.error().chained();
    EXPECT_EQ(got->object_count, 6u);
    EXPECT_EQ(got->instances, (std::map<std::uint32_t, std::string>{{0, "ROCK"}, {3, "PILLAR"}}));
    EXPECT_EQ(got->collision_flags, (std::map<std::uint32_t, std::uint8_t>{{0, 5}, {1, 0}, {2, 0}, {3, 2}}));
    EXPECT_EQ(got->unsupported, (std::map<std::uint32_t, std::string>{{4, "world 3 MPOB 4: actor NOSUCH: missing model-path definition"}}));
    // A 3DC path finds no standalone 3D file and falls back to the archive; the empty rope has no entry.
    EXPECT_EQ(got->transients, (std::map<std::uint32_t, std::string>{{0, "ROCK"}, {2, "PILLAR"}}));
    EXPECT_TRUE(got->transient_unsupported.empty());
    EXPECT_EQ(got->models.size(), 2u);
}

TEST(ActorModels, Selection) {
    Fixture f;
    // Two equal standalone files are not ambiguous; two different ones are unless the archive has the stem.
    f.registry.entries["ROCK#1"] = {"ROCK", "/install/fxart/ROCK.3D", GameFileKind::Model3d, f.rock};
    EXPECT_TRUE(pe::select_collision_geometry("ROCK.3D", "ROCK", f.registry, f.archive));
    f.registry.entries["ROCK#1"].bytes = f.pillar;
    const auto archived = pe::select_collision_geometry("ROCK.3D", "ROCK", f.registry, f.archive);
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->faces.size(), 2u);
    f.registry.entries["GATE"] = {"GATE", "/install/3dart/GATE.3D", GameFileKind::Model3d, f.rock};
    f.registry.entries["GATE#1"] = {"GATE", "/install/fxart/GATE.3D", GameFileKind::Model3d, f.pillar};
    EXPECT_EQ(pe::select_collision_geometry("x/GATE.3D", "GATE", f.registry, f.archive).error().message(),
              "model x/GATE.3D: ambiguous standalone payloads; source selection unsupported");
    EXPECT_EQ(pe::select_collision_geometry("HUT", "HUT", f.registry, f.archive).error().message(),
              "model HUT: absent from standalone files and world archive");
    f.registry.entries["BARE"] = {"BARE", "/install/3dart/BARE.3D", GameFileKind::Model3d, std::nullopt};
    EXPECT_EQ(pe::select_collision_geometry("BARE.3D", "BARE", f.registry, f.archive).error().message(),
              "/install/3dart/BARE.3D: model bytes absent");
}

TEST(ActorModels, ConflictingGeometryFailsTheWhole) {
    Fixture f;
    // One stem, two different geometries: the standalone 3D file and the archive segment.
    f.registry.entries["ROCK"].bytes = f.pillar;
    const auto map = f.map({live("STATUE", "ROCK", 1)}, {"ROCK.3DC"});
    const auto got = pe::actor_collision_models(map, f.registry, f.archive, 3);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "world 3 rope 0 model ROCK: conflicting selected geometry");
}
