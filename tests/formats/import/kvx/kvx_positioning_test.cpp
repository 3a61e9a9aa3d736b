// labels: gltf
#include "formats/import/kvx/kvx_positioning.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/kvx_writer.hpp"
#include "fixtures/model3d_writer.hpp"
#include "fixtures/rob_writer.hpp"
#include "fixtures/world_builder.hpp"

namespace {

namespace kvx = olvex::import::kvx;
using namespace olvex::import::kvx::positioning;
using kelva_fixtures::ByteVec;
using olvex::import::GameFileKind;

template <std::size_t N>
std::array<std::uint8_t, N> field(const std::string& text) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N && i < text.size(); ++i) out[i] = std::uint8_t(text[i]);
    return out;
}

ByteVec model_bytes(std::size_t faces = 1, std::uint8_t colour = 9) {
    return kelva_fixtures::quad_strip_model(faces, 3, 1, colour);
}

Registry registry_with(std::initializer_list<std::tuple<std::string, std::string, GameFileKind, ByteVec>> files) {
    Registry r;
    r.root = "/game";
    for (const auto& [key, path, kind, bytes] : files)
        r.entries[key] = {key.substr(0, key.find('#')), r.root / path, kind, bytes};
    return r;
}

struct Placed {
    PlacementResult result;
    std::vector<PlacementWarning> warnings;
    kvx::KvxLog log;
    bool logged(const std::string& text) const {
        for (const auto& l : log)
            if (l.message == text) return true;
        return false;
    }
};

Placed place(const ByteVec& map, const Registry& registry, std::optional<std::string_view> stem = std::nullopt) {
    Placed p;
    auto loaded = load_kvx_with_placements(map, registry, stem, &p.log);
    EXPECT_TRUE(loaded);
    p.result = std::move(loaded->placements);
    p.warnings = std::move(loaded->warnings);
    return p;
}

std::array<float, 3> translation(const PlacedModel& m) { return {m.transform[12], m.transform[13], m.transform[14]}; }

TEST(Placement, PositionsAndAngles) {
    struct Case {
        std::int32_t x, y;
        std::uint32_t z;
        std::array<float, 3> expected;
    };
    const Case cases[] = {
        {20, -40, 0, {-1.0f, 2.0f, -3276.7998046875f}},
        {0, 0, 65535, {-0.0f, -0.0f, -0.0498046875f}},
        {0, 0, 65536, {-0.0f, -0.0f, 0.00019531250291038305f}},
    };
    for (const Case& c : cases) {
        kvx::MpobRecord r;
        r.script_name = field<9>("S");
        r.model_name = field<9>("M");
        r.pos_x = c.x, r.pos_y = c.y, r.pos_z = c.z;
        kelva_fixtures::KvxWriter map;
        map.section("MPOB", kelva_fixtures::mpob_payload({r}));
        const Placed p = place(map.bytes(), registry_with({{"M", "M.3D", GameFileKind::Model3d, model_bytes()}}));
        ASSERT_EQ(p.result.models.size(), 1u);
        const auto t = translation(p.result.models[0]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(t[k], c.expected[k]) << c.x << " " << c.z << " axis " << k;
            EXPECT_EQ(std::signbit(t[k]), std::signbit(c.expected[k])) << c.x << " axis " << k;
        }
        // All three angles 0: the identity rotation, and a node without a matrix later.
        EXPECT_EQ(p.result.models[0].transform[0], 1.0f);
        EXPECT_EQ(p.result.models[0].transform[5], 1.0f);
        EXPECT_EQ(p.result.models[0].transform[1], 0.0f);
    }
    EXPECT_EQ(angle_radians(512), angle_radians(2560));
    EXPECT_EQ(angle_radians(512), angle_radians(0x10200));
    EXPECT_EQ(angle_radians(512), 90.0f * std::bit_cast<float>(0x3C8EFA35u));
    EXPECT_EQ(angle_radians(2048), 0.0f);
}

TEST(Placement, StaticRotations) {
    const float t = 0.7f;
    auto stored = [](const Matrix3& m) {
        std::array<std::int32_t, 9> s{};
        for (int j = 0; j < 9; ++j) s[std::size_t(j)] = std::int32_t(std::lround(double(m[j / 3][j % 3]) * 268435456.0));
        return s;
    };
    struct Case {
        const char* name;
        Matrix3 input, expected;
    };
    const Case cases[] = {
        {"identity", rotation_y(0), rotation_y(0)},
        {"Ry", rotation_y(t), rotation_y(-t)},
        {"Rx", rotation_x(t), rotation_x(-t)},
        {"Rz", rotation_z(t), rotation_z(t)},
        {"Rx(pi/2)", rotation_x(1.5707964f), rotation_x(-1.5707964f)},
        {"Rz(-pi/2) at the pole", rotation_z(-1.5707964f), rotation_z(-1.5707964f)},
    };
    for (const Case& c : cases) {
        const Matrix3 out = static_rotation(stored(c.input));
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[r][k], c.expected[r][k], 2e-6) << c.name << " " << r << k;
    }
    const Matrix3 exact = static_rotation({268435456, 0, 0, 0, 268435456, 0, 0, 0, 268435456});
    EXPECT_EQ(exact, rotation_y(0));
    // Stored values far from any rotation still give a finite proper rotation.
    const std::array<std::int32_t, 9> hostile[] = {{0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                   {INT32_MAX, INT32_MIN, 5, -7, INT32_MAX, 3, 1, 1, -INT32_MAX},
                                                   {0, 0, 0, 0, 0, 0, 0, 0, INT32_MIN},
                                                   {INT32_MIN, 0, 0, 0, INT32_MAX, 0, 0, 0, -1}};
    for (const auto& s : hostile) {
        const Matrix3 m = static_rotation(s);
        for (int r = 0; r < 3; ++r) {
            const float len = m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2];
            EXPECT_TRUE(std::isfinite(len));
            EXPECT_NEAR(len, 1.0f, 1e-5);
        }
    }
}

TEST(Placement, RopesAndTheirBudget) {
    kvx::MprpRecord rope;
    rope.pos_z = 0;
    rope.length = 3;
    rope.rope_model = "LINK";
    rope.static_model = "HOOK";
    kvx::MprpRecord short_rope = rope;
    short_rope.length = -5;
    short_rope.rope_model = "GONE";
    kelva_fixtures::KvxWriter map;
    map.section("MPRP", kelva_fixtures::mprp_payload({rope, short_rope}));
    const Placed p = place(map.bytes(), registry_with({{"LINK", "LINK.3D", GameFileKind::Model3d, model_bytes()},
                                                        {"HOOK", "HOOK.3D", GameFileKind::Model3d, model_bytes(2)}}));
    const auto& m = p.result.models;
    ASSERT_EQ(m.size(), 5u);
    float y = -0.0f;
    const char* names[] = {"R000_000_LINK", "R000_001_LINK", "R000_002_LINK", "R000_003_HOOK", "R001_000_HOOK"};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(m[k].name, names[k]);
        if (k == 4) y = -0.0f;
        EXPECT_EQ(m[k].transform[13], y) << k;
        if (k < 3) y += -0.8f;
    }
    EXPECT_EQ(m[3].transform[13], -2.4000001f);
    EXPECT_EQ(m[0].mesh_key, std::optional<std::string>("LINK"));
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_EQ(p.warnings[0], (PlacementWarning{"MPRP[1].rope_model", "GONE",
                                               "model GONE: no decodable model in registry or ROB index", 0}));

    // Links past the per-map budget are reported, not placed.
    kvx::MprpRecord big = rope;
    big.length = 32767;
    big.static_model.clear();
    kelva_fixtures::KvxWriter many;
    many.section("MPRP", kelva_fixtures::mprp_payload({big, big, big, big}));
    const Placed q = place(many.bytes(), registry_with({{"LINK", "LINK.3D", GameFileKind::Model3d, model_bytes()}}));
    EXPECT_EQ(q.result.models.size(), kRopeLinkBudget);
    ASSERT_EQ(q.warnings.size(), 1u);
    EXPECT_EQ(q.warnings[0].location, "MPRP[3].rope_model");
    EXPECT_EQ(q.warnings[0].count, 4u * 32767u - kRopeLinkBudget);
    EXPECT_EQ(q.warnings[0].reason, "rope link budget of 100000 per map exhausted");
}

TEST(Placement, RawRopeSectionsReadTheirWholeRecords) {
    // A section the typed parse refuses (it claims a third record it lacks) still
    // gives its whole records, read field for field as a typed section reads them.
    kvx::MprpRecord a;
    a.id = 0xA1B2C3D4u;
    a.unknown0 = 7;
    a.pos_x = -0x7FFFFF;
    a.byte_08 = 8;
    a.pos_y = 0x123456;
    a.byte_0c = 12;
    a.pos_z = 0xFEDCBA;
    a.angle_y = -2;
    a.rope_type = 3;
    a.swing = -4;
    a.speed = 5;
    a.length = -6;
    a.static_model = "HOOK";
    a.rope_model = "LINK";
    a.unknown1 = {1, -2, 3, -4, 5, -6, 7};
    kvx::MprpRecord b = a;
    b.id = 2;
    b.pos_x = 0x7FFFFF;
    b.rope_model = "CHAIN";
    ByteVec payload = kelva_fixtures::mprp_payload({a, b});
    payload[0] = 3;
    payload.push_back(0xEE);
    EXPECT_EQ(decode_raw_mprp(payload), (std::vector<kvx::MprpRecord>{a, b}));

    const auto typed = kvx::load_kvx(kelva_fixtures::KvxWriter().section("MPRP", kelva_fixtures::mprp_payload({a, b})).bytes());
    ASSERT_TRUE(typed.ok());
    ASSERT_NE(typed->sections.at(0).records_as<kvx::MprpRecord>(), nullptr);
    EXPECT_EQ(*typed->sections.at(0).records_as<kvx::MprpRecord>(), decode_raw_mprp(payload));
}

TEST(Placement, Flats) {
    kelva_fixtures::KvxWriter map;
    map.section("FLAT", kelva_fixtures::flat_payload({{302, 5, 2, 9}}));
    map.section("FLAT", kelva_fixtures::flat_payload({{302, 5, 4, 1}}));
    ByteVec mpsf = kelva_fixtures::mpsf_payload({{0, 20, -40, 0, 0x9705}, {1, 0, 0, 0, 0x9706}, {2, 0, 0, 0, 1}});
    mpsf[0] = 5;  // claims five records
    mpsf.insert(mpsf.end(), 10, 0);
    map.section("MPSF", mpsf);
    const Placed p = place(map.bytes(), {});
    const auto& m = p.result.models;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "F000_302/5");
    EXPECT_EQ(translation(m[0]), (std::array<float, 3>{-1.0f, 2.0f, -3276.7998046875f}));
    ASSERT_TRUE(m[0].flat);
    EXPECT_EQ(m[0].flat->attributes, (kvx::FlatAttribute{302, 5, 2, 9}));
    EXPECT_EQ(m[1].flat->attributes, std::nullopt);
    EXPECT_EQ(m[0].mesh_key, std::nullopt);
    EXPECT_EQ(m[0].model.vertices.size(), 4u);
    EXPECT_TRUE(p.warnings.empty());

    // A FLAT section kept raw stops every flat.
    kelva_fixtures::KvxWriter broken;
    broken.section("FLAT", ByteVec(1000, 0));
    broken.section("MPSF", kelva_fixtures::mpsf_payload({{0, 0, 0, 0, 0x9705}, {1, 0, 0, 0, 0x9706}}));
    const Placed q = place(broken.bytes(), {});
    EXPECT_TRUE(q.result.models.empty());
    ASSERT_EQ(q.warnings.size(), 2u);
    EXPECT_EQ(q.warnings[1], (PlacementWarning{"MPSF[1].texture_data", "TEXQVB.302/6", "malformed FLAT texture attributes", 1}));
}

TEST(Placement, ModelResolution) {
    EXPECT_EQ(candidate_names("Tree.3D"), (std::vector<std::string>{"TREE", "TREE.3D", "Tree", "Tree.3D"}));
    EXPECT_EQ(candidate_names("tree"), (std::vector<std::string>{"TREE", "tree"}));
    EXPECT_EQ(candidate_names("TREE"), (std::vector<std::string>{"TREE"}));

    Registry r = registry_with({{"TREE", "MAPS/TREE.3D", GameFileKind::Model3d, model_bytes(1)},
                                {"TREE#1", "3DART/DEEP/TREE.3DC", GameFileKind::Model3dc, model_bytes(2)},
                                {"BAD", "BAD.3D", GameFileKind::Model3d, ByteVec{1, 2, 3}}});
    ModelCache cache;
    SegmentIndex segments;
    segments["BAD"].push_back({});
    std::vector<PlacementWarning> warnings;
    kvx::KvxLog log;
    auto tree = resolve_placement_model(" tree.3d ", "A", 1, r, cache, segments, warnings, &log);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->first.faces.size(), 2u);  // the .3dc wins wherever it lies
    EXPECT_TRUE(cache.contains("TREE.3D"));
    const std::size_t lines = log.size();
    EXPECT_TRUE(resolve_placement_model("TREE.3D", "B", 1, r, cache, segments, warnings, &log));
    EXPECT_EQ(log.size(), lines);

    EXPECT_FALSE(resolve_placement_model("bad", "C", 1, r, cache, segments, warnings, &log));
    EXPECT_FALSE(resolve_placement_model("BAD", "D", 7, r, cache, segments, warnings, &log));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1].location, "D");
    EXPECT_EQ(warnings[1].count, 7u);
    EXPECT_EQ(warnings[1].reason, warnings[0].reason);
    EXPECT_EQ(warnings[0].reason.rfind("/game/BAD.3D: decode: ", 0), 0u) << warnings[0].reason;

    EXPECT_FALSE(resolve_placement_model(" \t", "E", 1, r, cache, segments, warnings, &log));
    EXPECT_EQ(warnings.back().reason, "model  \t: no decodable model in registry or ROB index");
    EXPECT_EQ(log.back().message, "Model ' \t' not found in registry or ROB index (tried [])");
}

TEST(Placement, RobArchivesAndTheSegmentIndex) {
    auto archive = [](std::initializer_list<std::tuple<std::string, std::uint16_t, ByteVec, std::uint8_t>> segments) {
        kelva_fixtures::RobFields f;
        for (const auto& [name, type, data, attribute] : segments) {
            kelva_fixtures::RobSegmentFields s;
            s.name = name;
            s.type = type;
            s.data = data;
            s.attribute16 = attribute;
            f.segments.push_back(s);
        }
        return kelva_fixtures::write_rob(f);
    };
    Registry r = registry_with(
        {{"PACK", "PACK.ROB", GameFileKind::Rob, archive({{"EMPTY", 512, {}, 1}, {"SECOND", 0, model_bytes(3), 44}})},
         {"ISLAND", "ZZZ/ISLAND.ROB", GameFileKind::Rob, archive({{"tree", 0, model_bytes(2), 7}})},
         {"ALPHA", "FXART/ALPHA.ROB", GameFileKind::Rob, archive({{"TREE", 0, model_bytes(1), 9}})}});
    ModelCache cache;
    std::vector<PlacementWarning> warnings;
    const SegmentIndex with_stem = build_segment_index(r, "island");
    ASSERT_EQ(with_stem.at("TREE").size(), 2u);
    EXPECT_EQ(with_stem.at("TREE")[0].attribute16, 7);
    const SegmentIndex without = build_segment_index(r, std::nullopt);
    EXPECT_EQ(without.at("TREE")[0].attribute16, 9);

    auto pack = resolve_placement_model("PACK", "A", 1, r, cache, with_stem, warnings);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->second, std::optional<std::uint8_t>(44));
    auto tree = resolve_placement_model("tree", "B", 1, r, cache, with_stem, warnings);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->second, std::optional<std::uint8_t>(7));
    EXPECT_EQ(rob_archive_entries(r).size(), 3u);
}

TEST(Placement, ObjectsScriptsAndOverrides) {
    kelva_fixtures::RahdRecord guard;
    guard.name = "GUARD";
    guard.raan_count = 1;
    guard.raan_offset = 0;
    kelva_fixtures::RahdRecord painted;
    painted.name = "PAINT";
    painted.texture_override = 302;
    auto object = [](const std::string& script, const std::string& model) {
        kvx::MpobRecord r;
        r.script_name = field<9>(script);
        r.model_name = field<9>(model);
        return r;
    };
    std::vector<kvx::MpobRecord> objects = {object("GUARD", ""), object("", ""), object("PAINT", "TREE"),
                                            object("PLAIN", "TREE")};
    for (int i = 0; i < 3; ++i) objects.push_back(object("X", "X"));
    objects.push_back(object("GUARD", "NOWHERE"));
    kelva_fixtures::KvxWriter map;
    map.section("RAHD", kelva_fixtures::rahd_payload({guard, painted}));
    map.section("RAAN", kelva_fixtures::raan_entries({{1, 0, "3DART\\guard01.3dc"}}));
    map.section("MPOB", kelva_fixtures::mpob_payload(objects));
    kvx::MpsoRecord empty_static;
    map.section("MPSO", kelva_fixtures::mpso_payload({empty_static}));
    kvx::MpslRecord light;
    map.section("MPSL", kelva_fixtures::mpsl_payload({light}));
    Registry r = registry_with({{"GUARD01", "GUARD01.3DC", GameFileKind::Model3dc, model_bytes(2)},
                                {"TREE", "TREE.3D", GameFileKind::Model3d, model_bytes(8)},
                                {"X", "X.3D", GameFileKind::Model3d, model_bytes(1)}});
    const Placed p = place(map.bytes(), r);
    const auto& m = p.result.models;
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0].name, "B_000_GUARD");
    EXPECT_EQ(m[0].mesh_key, std::optional<std::string>("GUARD01"));
    EXPECT_TRUE(p.logged("Resolved empty MPOB model via RAAN fallback: script='GUARD' -> 'GUARD01'"));
    EXPECT_EQ(m[1].name, "B_002_PAINT");
    EXPECT_EQ(m[1].mesh_key, std::optional<std::string>("TREE:tex302"));
    for (const auto& face : m[1].model.faces) EXPECT_TRUE(std::holds_alternative<olvex::import::model3d::TextureRef>(face.texture_data));
    EXPECT_EQ(m[2].mesh_key, std::optional<std::string>("TREE"));
    EXPECT_TRUE(std::holds_alternative<olvex::import::model3d::SolidColor>(m[2].model.faces[1].texture_data));
    EXPECT_EQ(m[6].name, "B_007_GUARD");
    EXPECT_EQ(m[6].mesh_key, std::nullopt);
    EXPECT_TRUE(m[6].model.faces.empty());
    ASSERT_EQ(p.warnings.size(), 3u);
    EXPECT_EQ(p.warnings[0], (PlacementWarning{"MPOB[1].model_name", "", "model resolution returned an empty name", 1}));
    EXPECT_EQ(p.warnings[1].location, "MPOB[7].model_name");
    EXPECT_EQ(p.warnings[2], (PlacementWarning{"MPSO[0].model_name", "", "empty model name", 1}));
    EXPECT_TRUE(p.logged("Authored local lights require engine shading; retained in KVX metadata, not converted to punctual lights"));
    EXPECT_TRUE(p.logged("Successfully parsed KVX file, found 7 positioned models"));
    EXPECT_TRUE(p.result.lights.empty());

    // Without the RAHD record the script name itself is looked for.
    kelva_fixtures::KvxWriter bare;
    bare.section("MPOB", kelva_fixtures::mpob_payload({object("GUARD", "")}));
    const Placed q = place(bare.bytes(), r);
    EXPECT_TRUE(q.logged("Looking for positioned model: 'GUARD' (script='GUARD', static=0)"));
}

TEST(Placement, TextureOverride) {
    olvex::import::model3d::Model3d model;
    for (int i = 0; i < 3; ++i) model.faces.push_back({{}, olvex::import::model3d::SolidColor{4}, 3, 0});
    for (std::uint16_t bank : {1, 2, 2, 300, 301})
        model.faces.push_back({{}, olvex::import::model3d::TextureRef{bank, 6}, 3, 0});
    kvx::KvxLog log;
    apply_texture_override(model, 302, &log);
    EXPECT_EQ(log.back().message, "Applied texture override TEXQVB.302: faces solid 3->0, textured 5->8");
    const auto once = model;
    apply_texture_override(model, 302, &log);
    EXPECT_EQ(model.faces, once.faces);
    EXPECT_EQ(std::get<olvex::import::model3d::TextureRef>(model.faces[0].texture_data),
              (olvex::import::model3d::TextureRef{302, 0}));
    EXPECT_EQ(std::get<olvex::import::model3d::TextureRef>(model.faces[3].texture_data).texture_id, 1);
    EXPECT_EQ(std::get<olvex::import::model3d::TextureRef>(model.faces[7].texture_data),
              (olvex::import::model3d::TextureRef{302, 6}));
}

TEST(Placement, EmptyMapPlacesNothing) {
    const Placed p = place({}, {});
    EXPECT_TRUE(p.result.models.empty());
    EXPECT_TRUE(p.warnings.empty());
    EXPECT_TRUE(p.logged("Successfully parsed KVX file, found 0 positioned models"));
}

}  // namespace
