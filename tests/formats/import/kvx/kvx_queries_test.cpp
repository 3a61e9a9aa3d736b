// labels: maps
#include "formats/import/kvx/kvx_queries.hpp"

#include <gtest/gtest.h>

#include "fixtures/kvx_writer.hpp"

namespace kvx = olvex::import::kvx;
using kelva_fixtures::KvxWriter;

namespace {

kvx::MpslRecord light(std::uint32_t link, std::uint32_t world, std::int32_t x, std::int32_t z, std::uint8_t active = 1) {
    kvx::MpslRecord r;
    r.link = link;
    r.world_id = world;
    r.engine_position = {x, 0, z};
    r.active = active;
    return r;
}

kvx::MpsoRecord static_model(std::int32_t x, std::uint32_t z) {
    kvx::MpsoRecord r;
    r.pos_x = x;
    r.pos_z = z;
    return r;
}

kvx::KvxMap load(const kelva_fixtures::ByteVec& bytes) { return std::move(kvx::load_kvx(bytes)).value(); }

std::vector<std::uint32_t> links(const std::vector<const kvx::MpslRecord*>& lights) {
    std::vector<std::uint32_t> out;
    for (const auto* l : lights) out.push_back(l->link);
    return out;
}

}  // namespace

TEST(KvxQueries, GridCellKeyUsesBitsNineToFifteen) {
    EXPECT_EQ(kvx::grid_cell_key(0, 0), 0);
    EXPECT_EQ(kvx::grid_cell_key(-1, 0), 127);
    EXPECT_EQ(kvx::grid_cell_key(512, 1024), 1 | (2 << 7));
    EXPECT_EQ(kvx::grid_cell_key(65536, 0), kvx::grid_cell_key(0, 0));
    EXPECT_EQ(kvx::grid_cell_key(511, 511), 0);
}

TEST(KvxQueries, LightsFollowStaticModelCellsThenTheirOwn) {
    // Cells: A = (0,0), B = (1024,0), C = (2048,0). Static models open C then A.
    const auto map = load(KvxWriter()
                              .section("MPSO", kelva_fixtures::mpso_payload({static_model(2048, 0), static_model(0, 0)}))
                              .section("MPSL", kelva_fixtures::mpsl_payload({
                                                   light(1, 7, 1024, 0),       // cell B, not opened by a model
                                                   light(2, 7, 0, 0),          // cell A
                                                   light(3, 7, 65536, 0),      // cell A again (wraps)
                                                   light(4, 8, 2048, 0),       // another world
                                                   light(5, 7, 2048, 0, 2),    // inactive
                                                   light(6, 7, 2048, 0, 0),    // inactive
                                               }))
                              .section("MPL ", kelva_fixtures::mpsl_payload({light(7, 7, 2048, 0)}))
                              .bytes());
    // C (light 7), then A (3 before 2), then B (1).
    EXPECT_EQ(links(kvx::lights_for_world(map, 7)), (std::vector<std::uint32_t>{7, 3, 2, 1}));
    EXPECT_EQ(links(kvx::lights_for_world(map, 8)), (std::vector<std::uint32_t>{4}));
    EXPECT_TRUE(kvx::lights_for_world(map, 9).empty());
}

TEST(KvxQueries, WithoutStaticModelsLightCellsOrderThemselves) {
    const auto map = load(KvxWriter()
                              .section("MPSL", kelva_fixtures::mpsl_payload(
                                                   {light(1, 0, 5000, 0), light(2, 0, 0, 0), light(3, 0, 5000, 0)}))
                              .bytes());
    EXPECT_EQ(links(kvx::lights_for_world(map, 0)), (std::vector<std::uint32_t>{3, 1, 2}));
}

TEST(KvxQueries, FlatAttributeLookup) {
    const auto map = load(KvxWriter()
                              .section("FLAT", kelva_fixtures::flat_payload({{3, 5, 1, 10}, {3, 200, 0, 0}}))
                              .section("FLAT", kelva_fixtures::flat_payload({{3, 5, 2, 20}, {0, 0, 4, 4}}))
                              .section("FLAT", {1, 2, 3})  // raw, ignored
                              .bytes());
    const auto* hit = kvx::find_flat_attribute(map, 0x0185);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->alpha_byte, 10);  // the earlier section wins
    ASSERT_NE(kvx::find_flat_attribute(map, 0), nullptr);
    EXPECT_EQ(kvx::find_flat_attribute(map, 0)->flags, 4);
    EXPECT_EQ(kvx::find_flat_attribute(map, 0x0186), nullptr);
    // An image number of 128 or more cannot be named by a key.
    for (std::uint32_t key = 0; key <= 0xFFFF; ++key) {
        const auto* e = kvx::find_flat_attribute(map, static_cast<std::uint16_t>(key));
        if (e) {
            EXPECT_LT(e->image_id, 128);
        }
    }
    EXPECT_EQ(kvx::find_flat_attribute(load(KvxWriter().section("FLAT", {}).bytes()), 0x0185), nullptr);
}
