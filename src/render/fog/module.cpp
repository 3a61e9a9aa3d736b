#include "render/fog/module.hpp"

#include "engine/assets/changes.hpp"
#include "engine/gpu/render_world.hpp"

namespace kelva_render::fog {

using kelva_engine::App;
using kelva_engine::World;
using kelva_engine::gpu::MainWorld;
namespace as = kelva_engine::assets;

namespace {

// Reads the kind's published changes in the main world and applies them to the render world's copies.
template <class M, class P, class Prepare>
void extract_kind(World& render, Prepare prepare) {
    const World& main = *render.get_resource<MainWorld>()->world;
    const auto* changes = main.get_resource<as::AssetChanges<M>>();
    const auto* store = main.get_resource<as::Assets<M>>();
    if (!changes || !store) return;
    // Without new changes the call still retries materials waiting for their inputs.
    const auto* events = changes->unread(render.resource<RenderMaterials<M, P>>().seen_changes);
    auto batch = events ? extract_materials<M>(*events, *store) : ExtractedMaterials<M>{};
    render.resource<RenderMaterials<M, P>>().apply(std::move(batch), [&](const M& m) { return prepare(render, m); });
}

// The set-up of one kind, in order: the main-world store and the bookkeeping of pipelines to
// specialise again; without a render world nothing else; else the stage table and the
// per-frame copy into the render world.
template <class M, class P, class Prepare>
void add_kind(App& app, const StageChoices& choices, const char* extract_name, Prepare prepare) {
    kelva_engine::gpu::add_material_specialization<M>(app);
    kelva_engine::gpu::RenderApp* render = kelva_engine::gpu::render_app(app);
    if (!render) return;
    render->world().insert_resource(MaterialStages<M>{resolve_stage_table(choices, true)});
    render->world().insert_resource(RenderMaterials<M, P>{});
    render->add_systems(kelva_engine::gpu::ExtractSchedule,
                        kelva_engine::system(extract_name, [prepare](World& w) { extract_kind<M, P>(w, prepare); }));
}

}  // namespace

void add_model_kind(App& app) {
    add_kind<ModelMaterial, PreparedModel>(app, model_stage_choices(), "kelva_render::fog::extract_model_materials",
                                           [](World& render, const ModelMaterial& m) {
                                               // The extraction runs before the frame's uploads: an image
                                               // that arrives in this frame is taken on the next.
                                               return prepare_model(m, [&](as::AssetId id) {
                                                   return kelva_engine::gpu::image_on_gpu(render, id);
                                               });
                                           });
}

void add_terrain_kind(App& app) {
    add_kind<TerrainMaterial, PreparedTerrain>(app, terrain_stage_choices(), "kelva_render::fog::extract_terrain_materials",
                                               [](World&, const TerrainMaterial& m) { return std::optional(prepare_terrain(m)); });
}

void add_shadow_kind(App& app) {
    // A shadow twin is its standard material alone.
    add_kind<ShadowMaterial, StandardMaterial>(app, shadow_stage_choices(), "kelva_render::fog::extract_shadow_materials",
                                               [](World&, const ShadowMaterial& m) { return std::optional(m.base); });
}

}  // namespace kelva_render::fog
