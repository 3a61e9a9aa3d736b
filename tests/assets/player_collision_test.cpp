// labels: worlddocs
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "assets/player_export/collision.hpp"
#include "assets/player_export/collision_model.hpp"
#include "assets/player_export/scene_data.hpp"
#include "fixtures/world_builder.hpp"

namespace pe = kelva_assets::player_export;
namespace pl = kelva_assets::player;

namespace {

// One triangle and one quad over four vertices.
pe::CollisionGeometry two_faces() {
    pe::CollisionGeometry g;
    g.version = std::array<std::uint8_t, 4>{'4', '.', '0', 0};
    g.radius = 2.0f;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    g.normals = {{0, 0, 1}, {0, 0, 1}};
    g.faces = {{0, 1, 2}, {0, 1, 3, 2}};
    g.textures = std::vector<std::optional<pe::TextureRef>>{pe::TextureRef{12, 3}, std::nullopt};
    g.subobjects = {pe::CollisionSubobject{{0, 0, 0}, 1.0f, std::nullopt, {0, 1}}};
    return g;
}

std::string check(const pe::CollisionGeometry& g) {
    auto s = pe::check_collision_geometry(g);
    return s ? "" : s.error().message();
}

std::string chain(const kelva_base::Status& s) {
    if (s) return "";
    std::string out = s.error().message();
    for (const auto& c : s.error().causes()) out += ": " + c;
    return out;
}

pe::CollisionScene scene() {
    pe::CollisionScene s;
    s.sphere_object_scale = 256;
    s.model_visibility = pe::ModelVisibility{};
    s.actor_models = pe::ActorCollisionModels{};
    pe::StaticCollisionModel rock;
    static_cast<pe::CollisionGeometry&>(rock) = two_faces();
    rock.flags = 5;
    s.models["ROCK"] = rock;
    s.unsupported["TREE"] = "world 3: model TREE: missing external 3DC";
    s.placements = {{1, "ROCK", {1, 2, 3}, {}}, {2, "TREE", {}, {}}, {3, "ROCK", {}, {}}};
    s.texture_surfaces = std::map<std::uint16_t, std::uint8_t>{{130, 1}};
    return s;
}

}  // namespace

TEST(CollisionChecks, Geometry) {
    using Edit = std::function<void(pe::CollisionGeometry&)>;
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<Edit, std::string> cases[] = {
        {[](auto&) {}, ""},
        {[](auto& g) { g.radius = -0.0f; }, ""},
        {[](auto& g) { g.radius = -0.001f; }, "invalid radius"},
        {[](auto& g) { g.radius = NAN; }, "invalid radius"},
        {[&](auto& g) { g.radius = inf; }, "invalid radius"},
        {[](auto& g) { g.normals.pop_back(); }, "face/normal count mismatch"},
        {[](auto& g) { g.textures.reset(); }, ""},
        {[](auto& g) { g.textures->push_back(std::nullopt); }, "face/texture count mismatch"},
        {[](auto& g) { g.vertices[3][1] = NAN; }, "nonfinite vertex"},
        {[](auto& g) { g.subobjects[0].faces.push_back(2); }, "subobject 0: invalid bounds or face reference"},
        {[](auto& g) { g.subobjects[0].radius = -1.0f; }, "subobject 0: invalid bounds or face reference"},
        {[&](auto& g) { g.subobjects[0].extents = pe::Vec3{0, inf, 0}; }, "subobject 0: invalid bounds or face reference"},
        {[](auto& g) { g.faces[1].clear(); }, "face 1: collision face: expected at least three finite vertices"},
        {[](auto& g) { g.faces[1] = {0, 1}; }, "face 1: collision face: expected at least three finite vertices"},
        // Out of range is found before the corner count.
        {[](auto& g) { g.faces[1] = {0, 9}; }, "face 1: vertex 9 outside model"},
        {[](auto& g) { g.normals[0] = {0, 0, -0.0f}; }, "face 0: collision face: expected a finite nonzero normal"},
        {[](auto& g) { g.normals[0] = {0, 0, 1e-30f}; }, ""},
        // No faces, no normals: only the vertices are looked at.
        {[](auto& g) {
             g.faces.clear();
             g.normals.clear();
             g.textures->clear();
             g.subobjects.clear();
         },
         ""},
    };
    for (const auto& [edit, message] : cases) {
        auto g = two_faces();
        edit(g);
        EXPECT_EQ(check(g), message);
    }
}

TEST(CollisionChecks, Visibility) {
    using Node = pe::VisibilityNode;
    auto tree = [](std::vector<std::vector<std::pair<int, std::uint32_t>>> links) {
        pe::ModelVisibility v{{0, 0, 0}, 100, {}};
        for (const auto& node_links : links) {
            Node n;
            for (auto [slot, child] : node_links) n.children[slot] = child;
            v.nodes.push_back(n);
        }
        return chain(pe::check_model_visibility(v));
    };
    EXPECT_EQ(chain(pe::check_model_visibility({})), "");
    EXPECT_EQ(tree({{{0, 1}, {7, 2}}, {{3, 3}}, {{0, 3}}, {}}), "");  // two paths to node 3
    EXPECT_EQ(tree({{{2, 0}}}), "model visibility node 0 forms a cycle");
    EXPECT_EQ(tree({{{0, 1}}, {{0, 2}}, {{5, 1}}}), "model visibility node 1 forms a cycle");
    EXPECT_EQ(tree({{{0, 1}}, {{4, 4}}}), "model visibility node 4 outside tree");
    pe::ModelVisibility flat{{0, 0, 0}, 0, {Node{}}};
    EXPECT_EQ(chain(pe::check_model_visibility(flat)), "model visibility has zero root extent");
    // A chain far deeper than any call stack would allow.
    pe::ModelVisibility deep{{0, 0, 0}, 1, std::vector<Node>(200000)};
    for (std::uint32_t i = 0; i + 1 < deep.nodes.size(); ++i) deep.nodes[i].children[0] = i + 1;
    EXPECT_EQ(chain(pe::check_model_visibility(deep)), "");
    deep.nodes.back().children[6] = 0;
    EXPECT_EQ(chain(pe::check_model_visibility(deep)), "model visibility node 0 forms a cycle");
}

TEST(CollisionChecks, ActorModels) {
    using Edit = std::function<void(pe::ActorCollisionModels&)>;
    auto base = [] {
        pe::ActorCollisionModels a;
        a.object_count = 4;
        a.models["GUARD"] = two_faces();
        a.instances = {{1, "GUARD"}};
        a.collision_flags = {{1, 0}, {2, 3}};
        a.unsupported = {{3, "world 3: no model"}};
        a.transients = {{0, "GUARD"}};
        return a;
    };
    const std::pair<Edit, std::string> cases[] = {
        {[](auto&) {}, ""},
        {[](auto& a) { a.models["GUARD"].radius = -1; }, "live model GUARD: invalid radius"},
        {[](auto& a) { a.instances[4] = "GUARD"; }, "live model MPOB 4: outside object table"},
        // Both lists: found before the geometry is looked up.
        {[](auto& a) { a.instances[3] = "NOSUCH"; }, "live model MPOB 3: both supported and unsupported"},
        {[](auto& a) { a.instances[0] = "NOSUCH"; }, "live model MPOB 0: missing geometry NOSUCH"},
        {[](auto& a) { a.collision_flags.erase(1); }, "live model MPOB 1: collision metadata absent; re-export"},
        {[](auto& a) { a.collision_flags[4] = 0; }, "live collision metadata MPOB 4: outside object table"},
        {[](auto& a) { a.collision_flags[3] = 0; }, "live collision metadata MPOB 3: unsupported actor"},
        {[](auto& a) { a.unsupported[9] = "x"; }, "unsupported live model MPOB 9: outside object table"},
        {[](auto& a) { a.transients[2] = "ROPE"; }, "rope 2 terminal model: missing geometry ROPE"},
        {[](auto& a) { a.transient_unsupported[0] = "x"; }, "rope 0 terminal model: both supported and unsupported"},
    };
    for (const auto& [edit, message] : cases) {
        auto a = base();
        edit(a);
        EXPECT_EQ(chain(pe::check_actor_models(a)), message);
    }
}

TEST(CollisionChecks, Scene) {
    using Edit = std::function<void(pe::CollisionScene&)>;
    const std::pair<Edit, std::string> cases[] = {
        {[](auto&) {}, ""},
        {[](auto& s) { s.sphere_object_scale.reset(); }, ""},
        {[](auto& s) { s.sphere_object_scale = 0; }, "collision sphere_object_scale must be effective positive scale"},
        {[](auto& s) { s.model_visibility->nodes.resize(1); }, "model visibility has zero root extent"},
        {[](auto& s) { s.actor_models->instances[0] = "X"; }, "live model MPOB 0: outside object table"},
        {[](auto& s) { s.unsupported["ROCK"] = "x"; }, "model ROCK: both supported and unsupported"},
        {[](auto& s) { s.models["ROCK"].normals[1] = {0, 0, 0}; },
         "model ROCK: face 1: collision face: expected a finite nonzero normal"},
        {[](auto& s) { s.placements.push_back({9, "BUSH", {}, {}}); }, "placement 9: missing model BUSH"},
    };
    for (const auto& [edit, message] : cases) {
        auto s = scene();
        edit(s);
        EXPECT_EQ(chain(pe::check_collision_scene(s)), message);
    }
}

TEST(PlayerDocument, Checks) {
    auto doc = [] {
        pl::SceneData d;
        d.world = 3;
        d.model_radii = {{"KELVA", 2.0f}};
        d.collision = scene();
        d.heights = std::vector<std::int16_t>(65536);
        d.water = std::vector<bool>(65536);
        return d;
    };
    using Edit = std::function<void(pl::SceneData&)>;
    const std::pair<Edit, std::string> cases[] = {
        {[](auto&) {}, ""},
        {[](auto& d) {
             d.version = 1;
             d.model_radii["X"] = NAN;
         },
         "world 3: unsupported player schema 1; re-export"},
        {[](auto& d) { d.model_radii["X"] = -0.0f; }, ""},
        {[](auto& d) { d.model_radii["X"] = -0.5f; }, "world 3 player model X: invalid radius -0.5"},
        {[](auto& d) { d.model_radii["X"] = NAN; }, "world 3 player model X: invalid radius nan"},
        {[](auto& d) { d.collision.reset(); }, "world 3: missing player collision data; re-export"},
        {[](auto& d) { d.collision->sphere_object_scale = -1; },
         "world 3 collision: collision sphere_object_scale must be effective positive scale"},
        {[](auto& d) {
             d.heights.reset();
             d.water.reset();
         },
         ""},
        {[](auto& d) { d.heights.reset(); }, "world 3: incomplete player terrain"},
        {[](auto& d) { d.water.reset(); }, "world 3: incomplete player terrain"},
        {[](auto& d) { d.water->pop_back(); },
         "world 3 player terrain: terrain support: expected 256-by-256 height and water grids"},
        {[](auto& d) { d.terrain_textures = std::vector<std::uint8_t>(65536); }, ""},
        {[](auto& d) { d.terrain_textures = std::vector<std::uint8_t>(65535); },
         "world 3 player terrain: terrain material: expected 256-by-256 texture grid"},
    };
    for (const auto& [edit, message] : cases) {
        auto d = doc();
        edit(d);
        EXPECT_EQ(chain(pl::validate_scene_data(d)), message);
    }
}

TEST(PlayerDocument, JsonForm) {
    pl::SceneData d;
    d.world = 3;
    d.model_radii = {{"KELVA", 2.0f}, {"GUARD", 0.5f}};
    d.control_codes = std::array<std::uint8_t, 15>{72, 80, 75, 77};
    d.settings.standing_height = 300;
    d.settings.sheath_sword_delay = 6;
    d.settings.joystick = pl::JoystickSettings{{1, 2, 3, 4, 5, 6, 7, 8}, 20};
    // The copied metadata keeps its member order.
    kelva_base::json::Value actor{kelva_base::json::Value::Object{}};
    d.definition.value = kelva_base::json::Value{kelva_base::json::Value::Object{}};
    actor.set("script_name", kelva_base::json::Value("KELVA"));
    actor.set("a_first", kelva_base::json::Value(1.0));
    kelva_base::json::Value actors{kelva_base::json::Value::Array{}};
    actors.push(actor);
    d.definition.value.set("actors", actors);
    d.definition.value.set("mpsz_entries", kelva_base::json::Value(nullptr));
    d.collision = scene();
    const std::string json = pl::scene_data_json(d);
    EXPECT_EQ(json.rfind("{\"version\":2,\"world\":3,\"model_radii\":{\"GUARD\":0.5,\"KELVA\":2.0},"
                         "\"control_codes\":[72,80,75,77,0,0,0,0,0,0,0,0,0,0,0],\"settings\":{\"standing_height\":300,",
                         0),
              0u)
        << json.substr(0, 200);
    EXPECT_NE(json.find("\"definition\":{\"actors\":[{\"script_name\":\"KELVA\",\"a_first\":1"), std::string::npos);
    EXPECT_NE(json.find("\"models\":{\"ROCK\":{\"flags\":5,\"version\":[52,46,48,0],\"radius\":2.0,"), std::string::npos);
    EXPECT_NE(json.find("\"textures\":[[12,3],null]"), std::string::npos);
    EXPECT_NE(json.find("\"texture_surfaces\":{\"130\":1}"), std::string::npos);
    EXPECT_NE(json.find("\"heights\":null,\"water\":null,\"terrain_textures\":null"), std::string::npos);
    const auto back = pl::read_scene_data(json);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(pl::scene_data_json(*back), json);
}

TEST(CollisionModel, FromModelBytes) {
    // A strip of two quads, the second textured with bank 12 image 1.
    const auto bytes = kelva_fixtures::quad_strip_model(2, 12, 1, 9);
    const auto g = pe::collision_geometry_from_model(bytes);
    ASSERT_TRUE(g) << g.error().message();
    EXPECT_EQ(g->faces.size(), 2u);
    EXPECT_EQ(g->faces[0].size(), 4u);
    EXPECT_EQ(g->normals.size(), g->faces.size());
    ASSERT_TRUE(g->textures);
    EXPECT_EQ(g->textures->size(), g->faces.size());
    EXPECT_FALSE(pe::collision_geometry_from_model(std::vector<std::uint8_t>(10, 0)));

    // Fixed point: 512 -> 2.0, -384 -> -1.5.
    olvex::import::model3d::ModelSubobject s;
    s.face_indices = {65535, 0};
    s.x = 512;
    s.y = -384;
    s.z = 1;
    s.radius = 0xFFFFFFFF;
    const auto c = pe::convert_subobjects({s});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].center, (pe::Vec3{2.0f, -1.5f, 0.00390625f}));
    EXPECT_EQ(c[0].radius, 16777216.0f);  // 2^32 - 1 rounds to 2^32 as a float first
    EXPECT_EQ(c[0].faces, (std::vector<std::uint32_t>{65535, 0}));
}
