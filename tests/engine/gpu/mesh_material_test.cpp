// labels: render
// The main-world side of pipeline re-specialisation, without a GPU: which meshes count as
// changed and which entities a material kind lists as needing their pipelines specialised again.
#include "engine/ecs.hpp"
#include "engine/gpu/render_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kelva_engine;
using namespace kelva_engine::gpu;
namespace as = kelva_engine::assets;

// A second material kind, to show that kinds do not see each other's changes.
struct OtherMaterial {
    int value = 0;
};

struct MarkedMeshes {
    std::vector<Entity> entities;
};

class MeshMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        add_material_specialization<StandardMaterial>(app);
        add_material_specialization<OtherMaterial>(app);
        add_material_specialization<StandardMaterial>(app);  // a second call adds nothing
        app.init_resource<MarkedMeshes>();
        // Reads the marks after every post-update step.
        app.add_systems(Last, system("record", [](Query<Entity, Changed<Mesh3d>> q, ResMut<MarkedMeshes> out) {
                            out->entities.clear();
                            q.each([&](Entity e) { out->entities.push_back(e); });
                            std::sort(out->entities.begin(), out->entities.end());
                        }));
        mesh_a = meshes().add(as::Mesh{});
        mesh_b = meshes().add(as::Mesh{});
        red = materials().add(StandardMaterial{});
        blue = materials().add(StandardMaterial{});
        unused = materials().add(StandardMaterial{});
        other = app.world().resource<as::Assets<OtherMaterial>>().add(OtherMaterial{});
        a = app.world().spawn(Mesh3d{mesh_a}, StandardMaterial3d{red});
        b = app.world().spawn(Mesh3d{mesh_b}, StandardMaterial3d{blue});
        c = app.world().spawn(Mesh3d{mesh_b}, MeshMaterial3d<OtherMaterial>{other});
    }
    as::Assets<as::Mesh>& meshes() { return app.world().resource<as::Assets<as::Mesh>>(); }
    as::Assets<StandardMaterial>& materials() { return app.world().resource<as::Assets<StandardMaterial>>(); }
    std::vector<Entity> marked() { return app.world().resource<MarkedMeshes>().entities; }
    template <class M>
    std::vector<Entity> needing() {
        auto v = app.world().resource<EntitiesNeedingSpecialization<M>>().entities;
        std::sort(v.begin(), v.end());
        return v;
    }
    static std::vector<Entity> sorted(std::vector<Entity> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    App app;
    as::Handle<as::Mesh> mesh_a, mesh_b;
    as::Handle<StandardMaterial> red, blue, unused;
    as::Handle<OtherMaterial> other;
    Entity a, b, c;
};

TEST_F(MeshMaterialTest, NewEntitiesNeedSpecialisingOnceAndQuietFramesListNothing) {
    app.update();
    EXPECT_EQ(needing<StandardMaterial>(), sorted({a, b}));
    EXPECT_EQ(needing<OtherMaterial>(), std::vector<Entity>{c});
    app.update();
    EXPECT_TRUE(needing<StandardMaterial>().empty());
    EXPECT_TRUE(needing<OtherMaterial>().empty());
    EXPECT_TRUE(marked().empty());
}

// Each cause in turn, from a settled state: what is listed and which meshes are marked changed.
TEST_F(MeshMaterialTest, ChangesListTheirCarriersOnly) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<Entity> standard, other, marked;
    };
    app.update();
    app.update();
    const std::vector<Case> cases = {
        {"a material asset", [&] { materials().get_mut(red.id())->base_color = {0, 1, 0, 1}; }, {a}, {}, {a}},
        {"a material nobody carries", [&] { materials().get_mut(unused.id())->base_color = {0, 1, 0, 1}; }, {}, {}, {}},
        {"a material handle", [&] { app.world().get_mut<StandardMaterial3d>(b)->material = red; }, {b}, {}, {b}},
        // The engine marks both carriers of the mesh; each kind lists its own.
        {"a mesh asset", [&] { (void)meshes().get_mut(mesh_b.id()); }, {b}, {c}, {b, c}},
        {"a mesh handle", [&] { app.world().get_mut<Mesh3d>(a)->mesh = mesh_b; }, {a}, {}, {a}},
        {"another kind's material", [&] { (void)app.world().resource<as::Assets<OtherMaterial>>().get_mut(other.id()); }, {},
         {c}, {c}},
    };
    for (const Case& k : cases) {
        k.change();
        app.update();
        EXPECT_EQ(needing<StandardMaterial>(), sorted(k.standard)) << k.what;
        EXPECT_EQ(needing<OtherMaterial>(), sorted(k.other)) << k.what;
        EXPECT_EQ(marked(), sorted(k.marked)) << k.what;
        app.update();
        EXPECT_TRUE(needing<StandardMaterial>().empty()) << k.what << ": listed once";
        EXPECT_TRUE(marked().empty()) << k.what << ": marked once";
    }
}

TEST_F(MeshMaterialTest, EntitiesThatLoseTheMaterialAreListedAsRemoved) {
    app.update();
    (void)app.world().remove<StandardMaterial3d>(a);
    (void)app.world().despawn(b);
    app.update();
    const auto& need = app.world().resource<EntitiesNeedingSpecialization<StandardMaterial>>();
    EXPECT_EQ(sorted(need.removed), sorted({a, b}));
    EXPECT_TRUE(need.entities.empty());

    // Taken off and put back in one frame: it needs specialising, it is not removed.
    app.update();
    (void)app.world().remove<MeshMaterial3d<OtherMaterial>>(c);
    (void)app.world().insert(c, MeshMaterial3d<OtherMaterial>{other});
    app.update();
    const auto& other_need = app.world().resource<EntitiesNeedingSpecialization<OtherMaterial>>();
    EXPECT_EQ(other_need.entities, std::vector<Entity>{c});
    EXPECT_TRUE(other_need.removed.empty());
}

}  // namespace
