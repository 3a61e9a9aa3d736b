#pragma once
// The render world: a second world with its own schedules, filled once a frame by a read-only
// extraction from the main world and then drawn.
//
//   auto render = RenderModule::create({.validation = false});   // fails: no Vulkan device
//   app.add_module(std::move(render).value());
//   // main world: Camera + Projection + Transform with an image target; meshes with
//   // Mesh3d + StandardMaterial3d + Transform + Aabb; app.update() draws them.
#include "base/error.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/mesh.hpp"
#include "engine/ecs/observer.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/ecs/world.hpp"
#include "engine/gpu/context.hpp"
#include "engine/gpu/gpu_images.hpp"
#include "engine/gpu/mesh_material.hpp"
#include "engine/gpu/pipeline.hpp"
#include "engine/gpu/standard_material.hpp"
#include "engine/gpu/swapchain.hpp"
#include "engine/gpu/target.hpp"
#include "engine/render/camera.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kelva_engine::gpu {

// Bind-group numbers, as in the shaders' "bindings.glsl".
inline constexpr uint32_t view_bind_group = 0;
inline constexpr uint32_t mesh_bind_group = 1;
inline constexpr uint32_t material_bind_group = 2;

// The render schedule's sets, run in this order.
enum class RenderSet : uint8_t { PrepareAssets, ManageViews, Queue, PhaseSort, Prepare, Render, Cleanup };
SystemSet render_set(RenderSet set);

inline const ScheduleLabel ExtractSchedule{"Extract"};
inline const ScheduleLabel RenderSchedule{"Render"};

// In the render world while extraction runs: the main world, for reading only.
struct MainWorld {
    const World* world = nullptr;
};


// Reads a camera's target image back once it is drawn; the pixels arrive in `result`.
struct ReadbackImage {
    struct Result {
        std::mutex mutex;
        bool ready = false;
        bool in_flight = false;  // a frame is copying it
        Pixels pixels;
    };
    assets::AssetId image;
    std::shared_ptr<Result> result = std::make_shared<Result>();
};

// Captures what the primary window shows in the next presented frame; the pixels (RGBA)
// arrive in `result`. Once they have, ScreenshotCaptured is triggered on the entity (before the
// next frame's update), reaching its observers, and the entity is despawned with them. A capture
// that failed triggers nothing.
//
//   commands.spawn(Screenshot{}).observe("kelva_engine::gpu::save_to_disk", save_to_disk(path));
struct Screenshot {
    std::shared_ptr<ReadbackImage::Result> result = std::make_shared<ReadbackImage::Result>();
};

// The event of a finished screenshot, triggered on its entity.
struct ScreenshotCaptured {
    Pixels image;  // RGBA, 4 bytes a texel
};

// An observer that writes the image as a PNG file at `path` (replacing it whole); failures are
// logged, since nobody waits for the file.
struct SaveToDisk {
    std::filesystem::path path;
    void operator()(On<ScreenshotCaptured> captured) const;
};
inline SaveToDisk save_to_disk(std::filesystem::path path) { return SaveToDisk{std::move(path)}; }
// The PNG bytes of an RGBA image.
kelva_base::Result<std::vector<uint8_t>> encode_screenshot_png(const Pixels& image);

// On a main-world camera: a prepass writes depth, or depth and world normals, before the main
// pass (opaque and alpha-masked meshes only). A window camera with a prepass or transmission
// steps is drawn offscreen, then copied to the window.
struct DepthPrepass {};
struct NormalPrepass {};

// On a main-world camera: the transmissive phase is drawn in `steps` parts
// (at most one a mesh); before each, the frame so far is copied to the view's transmission
// texture, so each part can see through to what the earlier ones drew.
enum class TransmissionQuality : uint8_t { Low, Medium, High, Ultra };
struct ScreenSpaceTransmission {
    size_t steps = 1;
    TransmissionQuality quality = TransmissionQuality::Medium;
    bool operator==(const ScreenSpaceTransmission&) const = default;
};

// ---- The render world's views ----

// On a render-world view: the main-world camera it was extracted from.
struct MainEntity {
    Entity entity;
};

// One draw of a view's phase.
struct PhaseItem {
    float distance = 0;  // from the camera to the mesh's origin
    Entity main;         // the mesh's main-world entity
    Pipeline pipeline;
    assets::AssetId mesh;
    assets::AssetId material;
    glm::mat4 world_from_local{1.0f};
};

// Per view, the phases drawn in this order. Meshes whose material has specular transmission
// are transmissive, sorted back to front in the transmissive sort step; systems after that step
// (in PhaseSort) may edit the sorted list.
struct ViewPhases {
    std::vector<PhaseItem> opaque_prepass, alpha_mask_prepass;  // with a prepass
    std::vector<PhaseItem> opaque, alpha_mask, transmissive, transparent;
};

// On a render-world view with transmission steps: the copy taken before the last part.
struct ViewTransmissionTexture {
    Image* image = nullptr;
};

// On a render-world view with a prepass: what it wrote, for passes run after the view's.
struct ViewPrepassTextures {
    Image* normals = nullptr;  // null without a normal prepass
};

// Extraction of the views; copies of camera components run after it.
SystemSet extract_views_set();
// Inside PhaseSort: the sorting of the transmissive phase.
SystemSet transmissive_sort_set();

// A pass run once per view after the view's main phases, outside any render pass. It runs for
// a view that has all of `view_query` and when every listed render-world resource exists; a
// missing current view or view part is a quiet skip, a missing resource is warned about once.
struct ViewNodeContext {
    World& render;
    Entity view;
    VkCommandBuffer cmd;
};
struct ViewNode {
    std::string name;
    std::function<bool(const World&, Entity)> view_query;
    std::vector<std::pair<std::string, std::function<bool(const World&)>>> resources;  // name, present
    std::function<kelva_base::Status(ViewNodeContext&)> run;
    bool warned = false;
};
enum class ViewNodeOutcome : uint8_t { Ran, NoCurrentView, ViewMismatch, MissingResource, Failed };
ViewNodeOutcome run_view_node(ViewNode& node, World& render, std::optional<Entity> current, VkCommandBuffer cmd);

// The render world's view nodes, in the order added.
struct ViewNodes {
    std::vector<ViewNode> nodes;
};

// The GPU side, a render-world resource.
struct RenderDevice {
    std::shared_ptr<Context> ctx;
    std::shared_ptr<ShaderLibrary> shaders;
    std::shared_ptr<PipelineCache> pipelines;
    std::shared_ptr<Swapchain> window;  // absent without a window
};

// Render world: the number of the frame being drawn, counted from 1.
struct RenderFrame {
    uint64_t number = 0;
};

// Render world, per material kind: the frame in which each main-world entity last needed its
// pipelines specialised again. A pipeline specialised for it before that frame is stale.
template <class M>
struct DirtySpecializations {
    std::unordered_map<Entity, uint64_t> since;
    bool stale(Entity e, uint64_t specialized_in) const {
        auto it = since.find(e);
        return it != since.end() && it->second > specialized_in;
    }
};

// Render world: which material each mesh entity (by main-world entity) uses, whatever its kind.
// Each kind sets the entries of its entities whose handle changed, then sweeps out those that no
// longer carry it (unless another kind took them over in the same frame); the engine's late sweep
// then drops entities gone from the main world.
struct MaterialInstance {
    TypeIndex kind = 0;
    assets::AssetId material;
    bool operator==(const MaterialInstance&) const = default;
};
struct RenderMaterialInstances {
    std::unordered_map<Entity, MaterialInstance> instances;
};
SystemSet extract_mesh_materials_set();
SystemSet late_material_instance_sweep_set();

// Render world: the (view, mesh) pairs, as main-world entities, whose pipelines were specialised
// in the last frame; every other drawn pair reused its pipelines.
struct SpecializedThisFrame {
    std::vector<std::pair<Entity, Entity>> pairs;
};

class RenderApp {
public:
    RenderApp();
    ~RenderApp();
    RenderApp(const RenderApp&) = delete;
    RenderApp& operator=(const RenderApp&) = delete;
    World& world() { return world_; }
    Schedule& schedule(const ScheduleLabel& label);
    void add_systems(const ScheduleLabel& label, SystemConfigs configs);
    // Extraction, then the render schedule.
    void run_frame(const World& main);

private:
    World world_;
    std::map<ScheduleLabel, std::unique_ptr<Schedule>> schedules_;
};

// A main-world resource: the render app that runs after each frame.
struct RenderAppHandle {
    std::shared_ptr<RenderApp> app;
};

struct RenderOptions {
    ContextOptions context = {};
    // Extra embedded shader tables (the engine's own are always there).
    std::vector<std::span<const EmbeddedShader>> shaders = {};
    // Cameras with a window target present to this window.
    std::optional<WindowSurface> window = std::nullopt;
};

class RenderModule : public Module {
public:
    // Fails when no Vulkan device can be used.
    static kelva_base::Result<RenderModule> create(RenderOptions options);
    // Also publishes the adapter's AdapterInfo as a main-world resource.
    void build(App& app) override;
    const AdapterInfo& adapter() const { return device_.ctx->adapter(); }

private:
    RenderDevice device_;
};

void add_view_node(RenderApp& render, ViewNode node);

// Copies the main-world component T of each camera to its render-world view, every frame.
template <class T>
void extract_camera_component(RenderApp& render) {
    render.add_systems(ExtractSchedule,
                       system(fmt::format("kelva_engine::gpu::extract_camera_component<{}>", type_name<T>()),
                              [](World& rw) {
                                  const World& main = *rw.get_resource<MainWorld>()->world;
                                  std::vector<std::pair<Entity, T>> copies;
                                  rw.for_each_entity([&](Entity view) {
                                      if (const MainEntity* m = rw.get<MainEntity>(view))
                                          if (const T* c = main.get<T>(m->entity)) copies.emplace_back(view, *c);
                                  });
                                  for (auto& [view, c] : copies) (void)rw.insert(view, std::move(c));
                              })
                           .after(extract_views_set()));
}

// The render world of an app, or null when it has none (headless runs).
RenderApp* render_app(App& app);

// The engine's marking of meshes changed when their mesh assets change (once per app).
void add_mesh_marking(App& app);

// Registers material kind M's bookkeeping of pipelines to specialise again: in the main world
// the marking of meshes changed by their materials and the check of entities needing it (both
// post-update, after the store publishes its changes); in the render world, when there is one,
// the extraction of M's entries of RenderMaterialInstances and their early sweep, and of that
// check into DirtySpecializations<M>, which forgets entities that no longer carry M. Registers
// M's store if needed; once per kind.
template <class M>
void add_material_specialization(App& app) {
    if (app.world().contains_resource<EntitiesNeedingSpecialization<M>>()) return;
    assets::register_asset<M>(app);
    add_mesh_marking(app);
    app.init_resource<EntitiesNeedingSpecialization<M>>();
    app.add_systems(PostUpdate,
                    system(fmt::format("kelva_engine::gpu::mark_meshes_changed_by_material<{}>", type_name<M>()),
                           &mark_meshes_changed_by_material<M>)
                        .in_set(mark_meshes_changed_by_materials_set())
                        .after(mark_meshes_changed_set()));
    app.add_systems(PostUpdate,
                    system(fmt::format("kelva_engine::gpu::check_entities_needing_specialization<{}>", type_name<M>()),
                           &check_entities_needing_specialization<M>)
                        .after(mark_meshes_changed_by_materials_set()));
    RenderApp* render = render_app(app);
    if (!render) return;
    render->world().init_resource<DirtySpecializations<M>>();
    render->add_systems(ExtractSchedule,
                        system(fmt::format("kelva_engine::gpu::extract_mesh_materials<{}>", type_name<M>()),
                               [](World& rw) {
                                   const World& main = *rw.get_resource<MainWorld>()->world;
                                   const auto* need = main.get_resource<EntitiesNeedingSpecialization<M>>();
                                   if (!need) return;
                                   auto& table = rw.resource<RenderMaterialInstances>().instances;
                                   for (Entity e : need->entities)
                                       if (const auto* m = main.get<MeshMaterial3d<M>>(e))
                                           table[e] = MaterialInstance{type_index<M>(), m->material.id()};
                               })
                            .in_set(extract_mesh_materials_set()));
    render->add_systems(ExtractSchedule,
                        system(fmt::format("kelva_engine::gpu::early_sweep_material_instances<{}>", type_name<M>()),
                               [](World& rw) {
                                   const World& main = *rw.get_resource<MainWorld>()->world;
                                   const auto* need = main.get_resource<EntitiesNeedingSpecialization<M>>();
                                   if (!need) return;
                                   auto& table = rw.resource<RenderMaterialInstances>().instances;
                                   for (Entity e : need->removed) {
                                       auto it = table.find(e);
                                       if (it != table.end() && it->second.kind == type_index<M>()) table.erase(it);
                                   }
                               })
                            .after(extract_mesh_materials_set())
                            .before(late_material_instance_sweep_set()));
    render->add_systems(
        ExtractSchedule,
        system(fmt::format("kelva_engine::gpu::extract_entities_needing_specialization<{}>", type_name<M>()),
               [](World& rw) {
                   const World& main = *rw.get_resource<MainWorld>()->world;
                   auto& dirty = rw.resource<DirtySpecializations<M>>();
                   const uint64_t frame = rw.resource<RenderFrame>().number;
                   if (const auto* need = main.get_resource<EntitiesNeedingSpecialization<M>>()) {
                       for (Entity e : need->removed) dirty.since.erase(e);
                       for (Entity e : need->entities) dirty.since[e] = frame;
                   }
                   std::erase_if(dirty.since, [&](const auto& entry) { return !main.has<MeshMaterial3d<M>>(entry.first); });
               }));
}
// True once the image is on the GPU (read in the render world).
bool image_on_gpu(const World& render, assets::AssetId image);

// Waits for the GPU and delivers pending readbacks (tests, screenshots before exit).
void finish_rendering(App& app);

}  // namespace kelva_engine::gpu
