#include "engine/gpu/render_world.hpp"

#include "engine/assets/changes.hpp"
#include "base/files.hpp"
#include "engine/log.hpp"
#include "engine/render/transform.hpp"

#include <fmt/core.h>
#include <png.h>

#include <algorithm>
#include <unordered_set>
#include <cstring>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
using namespace kelva_engine::render;
namespace as = kelva_engine::assets;

namespace {
constexpr std::string_view target = "kelva_engine::gpu";

// ---- What extraction copies into the render world ----

template <class T>
struct Extracted {
    std::vector<as::AssetEvent> events;       // the frame's events, in order
    std::vector<std::pair<as::AssetId, T>> changed;  // copies of added or modified assets
};

struct ExtractedView {
    int order = 0;
    bool window = false;
    as::AssetId image;
    uint32_t width = 0, height = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    std::array<float, 4> clear{};
    PrepassKinds prepass;
    size_t transmission_steps = 0;  // 0: drawn with the rest of the main pass
    glm::mat4 clip_from_world{1.0f};
    glm::mat4 world_from_view{1.0f};
    std::vector<Entity> visible;  // main-world entities
};

struct ExtractedInstance {
    Entity main;
    as::AssetId mesh;
    as::AssetId material;
    glm::mat4 world_from_local{1.0f};
};

struct ExtractedReadbacks {
    std::vector<std::pair<as::AssetId, std::shared_ptr<ReadbackImage::Result>>> requests;
    std::vector<std::shared_ptr<ReadbackImage::Result>> screenshots;
};

// ---- Render-world state kept between frames ----

struct GpuMesh {
    Buffer vertices;
    Buffer indices;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    as::MeshVertexBufferLayout layout;
    uint64_t uploaded_in = 0;  // render frame
};

struct GpuMaterial {
    StandardMaterial source;  // prepared again when its texture changes
    Buffer uniform;
    BindGroup group;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    bool double_sided = false;
    uint64_t prepared_in = 0;  // render frame
};

struct RenderAssets {
    GpuImages images;
    std::unordered_map<as::AssetId, GpuMesh, as::AssetIdHash> meshes;
    std::unordered_map<as::AssetId, GpuMaterial, as::AssetIdHash> materials;
    std::vector<std::pair<as::AssetId, StandardMaterial>> waiting_materials;  // texture not on the GPU yet
    Image white;
    std::map<as::AssetId, ImageTarget> targets;
    // Window views with a prepass or transmission steps are drawn here, then copied to the window.
    std::optional<ImageTarget> window_target;
};

struct ViewUniform {
    Buffer buffer;
    BindGroup group;
};

struct PendingReadbacks {
    std::vector<std::pair<Readback, std::shared_ptr<ReadbackImage::Result>>> pending;
};

struct LastPresented {
    bool presented = false;
};

// The pipelines a mesh entity was specialised with for a view (both main-world entities), kept
// until something they depend on changes: the entity's mesh or material (handle or asset, as
// the dirty record says, or a newer GPU form), or the view's passes.
struct SpecializationKey {
    Entity view, entity;
    bool operator==(const SpecializationKey&) const = default;
};
struct SpecializationKeyHash {
    size_t operator()(const SpecializationKey& k) const {
        return std::hash<uint64_t>()(k.view.to_bits() * 0x9E3779B97F4A7C15ull ^ k.entity.to_bits());
    }
};
struct Specialized {
    uint64_t frame = 0;
    as::AssetId mesh, material;
    VkRenderPass pass = VK_NULL_HANDLE, prepass = VK_NULL_HANDLE;
    bool normals = false;
    Pipeline main;
    std::optional<Pipeline> pre;  // none without a prepass, for blended meshes, or when it failed
};
struct SpecializedPipelines {
    std::unordered_map<SpecializationKey, Specialized, SpecializationKeyHash> entries;
};

BindGroupLayoutDesc view_layout() {
    return {"view", {{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT}}};
}
BindGroupLayoutDesc mesh_layout() { return {"mesh", {}}; }
BindGroupLayoutDesc standard_layout() {
    return {"StandardMaterial",
            {{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_SHADER_STAGE_FRAGMENT_BIT},
             {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_SHADER_STAGE_FRAGMENT_BIT},
             {2, VK_DESCRIPTOR_TYPE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT}}};
}

VkFormat target_format(as::TextureFormat f) {
    VkFormat v = texture_format(f);
    return texel_size(v) == 4 || v == VK_FORMAT_R32G32B32A32_UINT ? v : VK_FORMAT_UNDEFINED;
}

// The last batch of a store's changes that extraction took.
template <class T>
struct ChangeCursor {
    uint64_t seen = 0;
};

template <class T>
void extract_store(const World& main, World& render) {
    Extracted<T> out;
    const auto* changes = main.get_resource<as::AssetChanges<T>>();
    if (!render.contains_resource<ChangeCursor<T>>()) render.init_resource<ChangeCursor<T>>();
    if (const auto* events = changes ? changes->unread(render.resource<ChangeCursor<T>>().seen) : nullptr) {
        out.events = *events;
        if (const auto* store = main.get_resource<as::Assets<T>>())
            for (const auto& e : out.events)
                if (e.kind == as::AssetEventKind::Added || e.kind == as::AssetEventKind::Modified)
                    if (const T* v = store->get(e.id)) out.changed.emplace_back(e.id, *v);
    }
    render.insert_resource(std::move(out));
}

// Reads the main world: assets changed this frame, cameras with image targets, visible meshes.
void extract(World& render) {
    const World& main = *render.get_resource<MainWorld>()->world;
    extract_store<as::Image>(main, render);
    extract_store<as::Mesh>(main, render);
    extract_store<StandardMaterial>(main, render);

    ClearColor clear = main.get_resource<ClearColor>() ? *main.get_resource<ClearColor>() : ClearColor{};
    const auto* images = main.get_resource<as::Assets<as::Image>>();
    ExtractedReadbacks readbacks;
    std::vector<Entity> instances;
    main.for_each_entity([&](Entity e) {
        if (const Camera* cam = main.get<Camera>(e)) {
            const auto* image_target = std::get_if<render::ImageTarget>(&cam->target);
            const GlobalTransform* g = main.get<GlobalTransform>(e);
            const Projection* p = main.get<Projection>(e);
            const as::Image* image = image_target && images ? images->get(image_target->image) : nullptr;
            bool window = !image_target && render.resource<RenderDevice>().window;
            if (!cam->is_active || !g || !p || (!image && !window)) return;
            ExtractedView v;
            v.order = cam->order;
            v.window = window;
            if (image) {
                v.image = image_target->image;
                v.width = image->width;
                v.height = image->height;
                v.format = target_format(image->format);
            }
            v.prepass.normals = main.has<NormalPrepass>(e);
            v.prepass.depth = v.prepass.normals || main.has<DepthPrepass>(e);
            if (const auto* t = main.get<ScreenSpaceTransmission>(e)) v.transmission_steps = std::max<size_t>(t->steps, 1);
            if (window && (v.prepass.any() || v.transmission_steps)) {
                const Swapchain& sc = *render.resource<RenderDevice>().window;
                if (!sc.writable()) {
                    log_warn(target, "this window cannot be drawn offscreen first: no prepass or transmission steps");
                    v.prepass = {};
                    v.transmission_steps = 0;
                } else {
                    v.width = sc.extent().width;
                    v.height = sc.extent().height;
                    v.format = sc.format();
                }
            }
            v.clear = cam->clear_color.kind == ClearColorConfig::Kind::Custom ? cam->clear_color.color : clear.color;
            v.world_from_view = g->matrix();
            v.clip_from_world = projection_matrix(*p) * glm::inverse(v.world_from_view);
            if (const auto* seen = main.get<VisibleEntities>(e)) v.visible = seen->entities;
            render.spawn(std::move(v), MainEntity{e});
        }
        if (main.has<Mesh3d>(e) && main.has<StandardMaterial3d>(e) && main.has<GlobalTransform>(e)) instances.push_back(e);
        if (const ReadbackImage* r = main.get<ReadbackImage>(e)) readbacks.requests.emplace_back(r->image, r->result);
        if (const Screenshot* shot = main.get<Screenshot>(e)) {
            std::lock_guard lock(shot->result->mutex);
            if (!shot->result->ready && !shot->result->in_flight) readbacks.screenshots.push_back(shot->result);
        }
    });
    // Pipelines of meshes that no longer carry the standard material, or of views gone, go.
    std::erase_if(render.resource<SpecializedPipelines>().entries, [&](const auto& entry) {
        return !main.has<StandardMaterial3d>(entry.first.entity) || !main.has<Camera>(entry.first.view);
    });
    for (Entity e : instances) {
        const ViewVisibility* vis = main.get<ViewVisibility>(e);
        if (vis && !vis->visible) continue;
        render.spawn(ExtractedInstance{e, main.get<Mesh3d>(e)->mesh.id(), main.get<StandardMaterial3d>(e)->material.id(),
                                       main.get<GlobalTransform>(e)->matrix()});
    }
    render.insert_resource(std::move(readbacks));
}

Status upload_mesh(Context& ctx, const as::Mesh& mesh, GpuMesh& out) {
    KELVA_TRY_ASSIGN(std::vector<uint8_t> bytes, mesh.interleaved());
    out.layout = mesh.layout();
    out.vertex_count = mesh.vertex_count();
    KELVA_TRY_ASSIGN(out.vertices, Buffer::create(ctx, std::max<size_t>(bytes.size(), 4), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                                  MemoryUse::Upload));
    out.vertices.write(std::as_bytes(std::span(bytes)));
    if (const auto& indices = mesh.indices()) {
        out.index_count = uint32_t(indices->size());
        KELVA_TRY_ASSIGN(out.indices, Buffer::create(ctx, std::max<size_t>(indices->size() * 4, 4),
                                                     VK_BUFFER_USAGE_INDEX_BUFFER_BIT, MemoryUse::Upload));
        out.indices.write(std::as_bytes(std::span(*indices)));
    }
    return {};
}

// Nullopt while the material's texture is not on the GPU yet.
Result<std::optional<GpuMaterial>> prepare_material(RenderDevice& dev, RenderAssets& ra, const StandardMaterial& m) {
    const Image* texture = &ra.white;
    VkSampler sampler;
    KELVA_TRY_ASSIGN(sampler, dev.ctx->samplers().get(as::default_sampler_descriptor()));
    if (m.base_color_texture) {
        const GpuImage* g = ra.images.get(m.base_color_texture.id());
        if (!g) return std::optional<GpuMaterial>();
        texture = &g->image;
        sampler = g->sampler;
    }
    GpuMaterial out;
    out.source = m;
    out.alpha_mode = m.alpha_mode;
    out.double_sided = m.double_sided;
    float block[12] = {m.base_color[0], m.base_color[1], m.base_color[2], m.base_color[3],
                       m.emissive[0],   m.emissive[1],   m.emissive[2],   0,
                       m.alpha_cutoff,  0,               0,               0};
    KELVA_TRY_ASSIGN(out.uniform, Buffer::create(*dev.ctx, sizeof block, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, MemoryUse::Upload));
    out.uniform.write(std::as_bytes(std::span(block)));
    KELVA_TRY_ASSIGN(out.group, dev.pipelines->bind_group(standard_layout(), {{0, BufferBinding{&out.uniform}},
                                                                             {1, TextureBinding{texture}},
                                                                             {2, SamplerBinding{sampler}}}));
    return std::optional<GpuMaterial>(std::move(out));
}

void report(const Status& s, std::string_view what) {
    if (!s.ok()) log_error(target, "{}: {}", what, s.error().chained());
}

// PrepareAssets: images, meshes and materials of the frame reach the GPU.
void prepare_assets(World& render) {
    RenderDevice& dev = render.resource<RenderDevice>();
    RenderAssets& ra = render.resource<RenderAssets>();
    const uint64_t frame = render.resource<RenderFrame>().number;
    auto& images = render.resource<Extracted<as::Image>>();
    for (auto& e : images.events)
        if (e.kind == as::AssetEventKind::Unused || e.kind == as::AssetEventKind::Removed) ra.images.remove(e.id);
    // Materials bound to an image that changes or goes are prepared again (or wait for it).
    std::unordered_set<uint32_t> touched;
    for (auto& e : images.events) touched.insert(e.id.index);
    for (auto it = ra.materials.begin(); it != ra.materials.end();) {
        const auto& tex = it->second.source.base_color_texture;
        if (tex && touched.count(tex.id().index)) {
            ra.waiting_materials.emplace_back(it->first, it->second.source);
            it = ra.materials.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [id, image] : images.changed) {
        if (image.data.empty()) continue;  // camera targets carry no texels
        auto g = upload_image(*dev.ctx, image);
        if (!g) { report(g.error(), "uploading an image"); continue; }
        ra.images.insert(id, std::move(g).value());
    }
    auto& meshes = render.resource<Extracted<as::Mesh>>();
    for (auto& e : meshes.events)
        if (e.kind == as::AssetEventKind::Unused || e.kind == as::AssetEventKind::Removed) ra.meshes.erase(e.id);
    for (auto& [id, mesh] : meshes.changed) {
        GpuMesh g;
        if (Status s = upload_mesh(*dev.ctx, mesh, g); !s) { report(s, "uploading a mesh"); continue; }
        g.uploaded_in = frame;
        ra.meshes.insert_or_assign(id, std::move(g));
    }
    auto& materials = render.resource<Extracted<StandardMaterial>>();
    for (auto& e : materials.events)
        if (e.kind == as::AssetEventKind::Unused || e.kind == as::AssetEventKind::Removed) {
            ra.materials.erase(e.id);
            std::erase_if(ra.waiting_materials, [&](auto& w) { return w.first == e.id; });
        }
    for (auto& [id, m] : materials.changed) {
        const as::AssetId changed = id;  // clang 14 cannot capture a structured binding
        std::erase_if(ra.waiting_materials, [&](auto& w) { return w.first == changed; });
        ra.waiting_materials.emplace_back(id, m);
    }
    std::vector<std::pair<as::AssetId, StandardMaterial>> still;
    for (auto& [id, m] : ra.waiting_materials) {
        auto prepared = prepare_material(dev, ra, m);
        if (!prepared) { report(prepared.error(), "preparing a material"); continue; }
        if (*prepared) {
            (*prepared)->prepared_in = frame;
            ra.materials.insert_or_assign(id, std::move(**prepared));
        }
        else still.emplace_back(id, std::move(m));
    }
    ra.waiting_materials = std::move(still);
}

// Whether the view is drawn into an image target (a window view with a prepass or transmission
// steps is drawn offscreen, then copied to the window).
bool via_target(const ExtractedView& v) { return !v.window || v.prepass.any() || v.transmission_steps > 0; }

ImageTarget& target_of(RenderAssets& ra, const ExtractedView& v) {
    return v.window ? *ra.window_target : ra.targets.at(v.image);
}

// ManageViews: a target for every view, its view block and bind group.
void manage_views(World& render) {
    RenderDevice& dev = render.resource<RenderDevice>();
    RenderAssets& ra = render.resource<RenderAssets>();
    std::vector<Entity> views;
    render.for_each_entity([&](Entity e) { if (render.has<ExtractedView>(e)) views.push_back(e); });
    for (Entity e : views) {
        const ExtractedView& v = *render.get<ExtractedView>(e);
        ImageTarget* current = nullptr;
        if (v.window)
            current = ra.window_target ? &*ra.window_target : nullptr;
        else if (auto it = ra.targets.find(v.image); it != ra.targets.end())
            current = &it->second;
        if (!via_target(v)) {
            // The swapchain is the window view's target.
        } else if (!current || current->width() != v.width || current->height() != v.height ||
                   current->pass().colors[0].format != v.format || current->prepass_kinds() != v.prepass ||
                   (current->transmission() != nullptr) != (v.transmission_steps > 0)) {
            if (v.format == VK_FORMAT_UNDEFINED || v.width == 0 || v.height == 0) {
                // A minimised window has nothing to draw into; an image of no size or format never has.
                if (!v.window) log_warn(target, "camera target image {} cannot be drawn into", v.image.index);
                (void)render.despawn(e);
                continue;
            }
            auto t = ImageTarget::create(*dev.ctx, *dev.pipelines, v.width, v.height, v.format, true, false, v.prepass,
                                         v.transmission_steps > 0);
            if (!t) { report(t.error(), "creating a camera target"); (void)render.despawn(e); continue; }
            if (v.window)
                current = &ra.window_target.emplace(std::move(t).value());
            else
                current = &ra.targets.insert_or_assign(v.image, std::move(t).value()).first->second;
        }
        ViewUniform u;
        float block[36];
        std::memcpy(block, &v.clip_from_world[0][0], 64);
        std::memcpy(block + 16, &v.world_from_view[0][0], 64);
        float viewport[4] = {0, 0, float(v.width), float(v.height)};
        std::memcpy(block + 32, viewport, 16);
        auto b = Buffer::create(*dev.ctx, sizeof block, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, MemoryUse::Upload);
        if (!b) { report(b.error(), "creating a view block"); (void)render.despawn(e); continue; }
        u.buffer = std::move(b).value();
        u.buffer.write(std::as_bytes(std::span(block)));
        auto g = dev.pipelines->bind_group(view_layout(), {{0, BufferBinding{&u.buffer}}});
        if (!g) { report(g.error(), "creating a view bind group"); (void)render.despawn(e); continue; }
        u.group = std::move(g).value();
        (void)render.insert(e, std::move(u), ViewPhases{});
        if (v.prepass.any()) (void)render.insert(e, ViewPrepassTextures{current->normals()});
        if (v.transmission_steps) (void)render.insert(e, ViewTransmissionTexture{current->transmission()});
    }
}

// What both passes of the standard material share: the mesh's attributes at the locations
// standard_inputs.glsl reads them from (the normal only for a normal prepass), the defines
// that switch the optional ones on, the shader with the alpha mode, the sets and culling.
PipelineDesc standard_base(const char* label, std::string_view shader, std::vector<std::string> defines,
                           const as::MeshVertexBufferLayout& layout, const GpuMaterial& m, bool normals) {
    PipelineDesc d;
    d.label = label;
    VertexBufferLayout buffer{layout.stride, {}};
    for (auto& a : layout.attributes) {
        if (a.attribute.id == as::attribute_position.id) buffer.attributes.push_back({0, vertex_format(a.attribute.format), a.offset});
        if (a.attribute.id == as::attribute_normal.id && normals)
            buffer.attributes.push_back({1, vertex_format(a.attribute.format), a.offset});
        if (a.attribute.id == as::attribute_uv_0.id) {
            buffer.attributes.push_back({2, vertex_format(a.attribute.format), a.offset});
            defines.push_back("VERTEX_UVS");
        }
        if (a.attribute.id == as::attribute_color.id) {
            buffer.attributes.push_back({5, vertex_format(a.attribute.format), a.offset});
            defines.push_back("VERTEX_COLORS");
        }
    }
    d.vertex = {std::string(shader), defines};
    d.fragment = ShaderRef{std::string(shader), defines, {{0, uint32_t(m.alpha_mode)}}};
    d.buffers = {buffer};
    d.sets = {view_layout(), mesh_layout(), standard_layout()};
    d.push_constant_bytes = 64;
    d.cull = m.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    return d;
}

PipelineDesc standard_pipeline(const as::MeshVertexBufferLayout& layout, const GpuMaterial& m, const RenderPassDesc& pass) {
    PipelineDesc d = standard_base("standard", standard_shader, {}, layout, m, false);
    // After a prepass the same surfaces come again at equal depth.
    d.depth = DepthState{m.alpha_mode != AlphaMode::Blend, pass.depth_load ? CompareOp::GreaterOrEqual : CompareOp::Greater};
    d.blend = m.alpha_mode == AlphaMode::Blend ? BlendMode::Alpha : BlendMode::Opaque;
    d.pass = pass;
    return d;
}

Result<PipelineDesc> prepass_pipeline(const as::MeshVertexBufferLayout& layout, const GpuMaterial& m,
                                      const RenderPassDesc& pass, bool normals) {
    if (normals && !layout.find(as::attribute_normal.id))
        return Error(fmt::format("the mesh has no {} for the normal prepass", as::attribute_normal.name));
    std::vector<std::string> defines{"PREPASS_PIPELINE"};
    if (normals) defines.push_back("NORMAL_PREPASS");
    PipelineDesc d = standard_base("standard prepass", standard_prepass_shader, std::move(defines), layout, m, normals);
    d.depth = DepthState{true, CompareOp::Greater};
    d.pass = pass;
    return d;
}

// The pipelines of one mesh for one view: taken from the cache unless stale, else specialised
// again (and logged). Null when the main pipeline cannot be built.
const Specialized* specialize(World& render, const ExtractedInstance& inst, Entity view, const GpuMesh& mesh,
                              const GpuMaterial& material, const RenderPassDesc& pass, const RenderPassDesc* prepass,
                              bool normals) {
    RenderDevice& dev = render.resource<RenderDevice>();
    auto& cache = render.resource<SpecializedPipelines>().entries;
    const auto& dirty = render.resource<DirtySpecializations<StandardMaterial>>();
    auto main_pass = dev.pipelines->render_pass(pass);
    auto pre_pass = prepass ? dev.pipelines->render_pass(*prepass) : Result<VkRenderPass>(VkRenderPass(VK_NULL_HANDLE));
    if (!main_pass || !pre_pass) {
        report(main_pass ? pre_pass.error() : main_pass.error(), "creating a view's render pass");
        return nullptr;
    }
    const SpecializationKey key{view, inst.main};
    if (auto it = cache.find(key); it != cache.end()) {
        const Specialized& s = it->second;
        if (s.mesh == inst.mesh && s.material == inst.material && s.pass == *main_pass && s.prepass == *pre_pass &&
            s.normals == normals && s.frame >= mesh.uploaded_in && s.frame >= material.prepared_in &&
            !dirty.stale(inst.main, s.frame))
            return &s;
        cache.erase(it);
    }
    auto pipeline = dev.pipelines->pipeline(standard_pipeline(mesh.layout, material, pass));
    if (!pipeline) {
        report(pipeline.error(), "specialising a mesh's pipeline");
        return nullptr;
    }
    Specialized s{render.resource<RenderFrame>().number, inst.mesh, inst.material, *main_pass, *pre_pass, normals,
                  *pipeline, std::nullopt};
    if (prepass && material.alpha_mode != AlphaMode::Blend && material.source.specular_transmission <= 0.0f) {
        auto desc = prepass_pipeline(mesh.layout, material, *prepass, normals);
        auto pre = desc ? dev.pipelines->pipeline(*desc) : Result<Pipeline>(desc.error());
        if (!pre) report(pre.error(), "specialising a mesh's prepass pipeline");
        else s.pre = *pre;
    }
    render.resource<SpecializedThisFrame>().pairs.emplace_back(view, inst.main);
    return &cache.insert_or_assign(key, std::move(s)).first->second;
}

// Queue: each view's visible instances become phase items.
void queue(World& render) {
    RenderDevice& dev = render.resource<RenderDevice>();
    RenderAssets& ra = render.resource<RenderAssets>();
    render.resource<SpecializedThisFrame>().pairs.clear();
    std::unordered_map<uint64_t, const ExtractedInstance*> by_main;
    render.for_each_entity([&](Entity e) {
        if (const auto* i = render.get<ExtractedInstance>(e)) by_main[i->main.to_bits()] = i;
    });
    std::vector<Entity> views;
    render.for_each_entity([&](Entity e) {
        if (render.has<ExtractedView>(e) && render.has<ViewPhases>(e)) views.push_back(e);
    });
    for (Entity e : views) {
        const ExtractedView* v = render.get<ExtractedView>(e);
        const Entity view_main = render.get<MainEntity>(e)->entity;
        const RenderPassDesc& pass = via_target(*v) ? target_of(ra, *v).pass() : dev.window->pass();
        const RenderPassDesc* prepass = v->prepass.any() ? &target_of(ra, *v).prepass() : nullptr;
        glm::vec3 eye(v->world_from_view[3]);
        for (Entity seen : v->visible) {
            auto it = by_main.find(seen.to_bits());
            if (it == by_main.end()) continue;
            const ExtractedInstance& inst = *it->second;
            auto mesh = ra.meshes.find(inst.mesh);
            auto material = ra.materials.find(inst.material);
            if (mesh == ra.meshes.end() || material == ra.materials.end()) continue;  // not on the GPU yet
            const Specialized* s =
                specialize(render, inst, view_main, mesh->second, material->second, pass, prepass, v->prepass.normals);
            if (!s) continue;
            ViewPhases* phases = render.get_mut<ViewPhases>(e);
            PhaseItem item{glm::length(glm::vec3(inst.world_from_local[3]) - eye), inst.main, s->main, inst.mesh,
                           inst.material, inst.world_from_local};
            if (material->second.source.specular_transmission > 0.0f) {
                phases->transmissive.push_back(item);
                continue;
            }
            if (s->pre) {
                PhaseItem p = item;
                p.pipeline = *s->pre;
                (material->second.alpha_mode == AlphaMode::Opaque ? phases->opaque_prepass : phases->alpha_mask_prepass)
                    .push_back(p);
            }
            switch (material->second.alpha_mode) {
            case AlphaMode::Opaque: phases->opaque.push_back(item); break;
            case AlphaMode::Mask: phases->alpha_mask.push_back(item); break;
            case AlphaMode::Blend: phases->transparent.push_back(item); break;
            }
        }
    }
}

bool far_first(const PhaseItem& a, const PhaseItem& b) { return a.distance > b.distance; }

// PhaseSort: opaque front to back (grouped by pipeline), transparent back to front.
void sort_phases(World& render) {
    render.for_each_entity([&](Entity e) {
        ViewPhases* p = render.get_mut<ViewPhases>(e);
        if (!p) return;
        auto near_first = [](const PhaseItem& a, const PhaseItem& b) {
            return a.pipeline.pipeline != b.pipeline.pipeline ? a.pipeline.pipeline < b.pipeline.pipeline : a.distance < b.distance;
        };
        std::stable_sort(p->opaque_prepass.begin(), p->opaque_prepass.end(), near_first);
        std::stable_sort(p->alpha_mask_prepass.begin(), p->alpha_mask_prepass.end(), near_first);
        std::stable_sort(p->opaque.begin(), p->opaque.end(), near_first);
        std::stable_sort(p->alpha_mask.begin(), p->alpha_mask.end(), near_first);
        std::stable_sort(p->transparent.begin(), p->transparent.end(), far_first);
    });
}

// Its own step so that systems placed after it may reorder or drop transmissive items.
void sort_transmissive_phase(World& render) {
    render.for_each_entity([&](Entity e) {
        if (ViewPhases* p = render.get_mut<ViewPhases>(e)) std::stable_sort(p->transmissive.begin(), p->transmissive.end(), far_first);
    });
}

void begin_window_pass(VkCommandBuffer cmd, const Swapchain& swapchain, VkFramebuffer framebuffer, std::array<float, 4> clear) {
    VkClearValue values[2]{};
    std::memcpy(values[0].color.float32, clear.data(), sizeof(float) * 4);
    values[1].depthStencil = {0.0f, 0};
    VkRenderPassBeginInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    info.renderPass = swapchain.render_pass();
    info.framebuffer = framebuffer;
    info.renderArea = {{0, 0}, swapchain.extent()};
    info.clearValueCount = 2;
    info.pClearValues = values;
    vkCmdBeginRenderPass(cmd, &info, VK_SUBPASS_CONTENTS_INLINE);
    VkViewport viewport{0, 0, float(swapchain.extent().width), float(swapchain.extent().height), 0.0f, 1.0f};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    VkRect2D scissor{{0, 0}, swapchain.extent()};
    vkCmdSetScissor(cmd, 0, 1, &scissor);
}

void draw_items(VkCommandBuffer cmd, RenderAssets& ra, const ViewUniform& u, std::span<const PhaseItem> items) {
    for (const PhaseItem& item : items) {
        const GpuMesh& mesh = ra.meshes.at(item.mesh);
        const GpuMaterial& material = ra.materials.at(item.material);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, item.pipeline.pipeline);
        VkDescriptorSet view_set = u.group.handle();
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, item.pipeline.layout, view_bind_group, 1, &view_set, 0, nullptr);
        VkDescriptorSet material_set = material.group.handle();
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, item.pipeline.layout, material_bind_group, 1,
                                &material_set, 0, nullptr);
        vkCmdPushConstants(cmd, item.pipeline.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, 64,
                           &item.world_from_local[0][0]);
        VkDeviceSize offset = 0;
        VkBuffer vb = mesh.vertices.handle();
        vkCmdBindVertexBuffers(cmd, 0, 1, &vb, &offset);
        if (mesh.index_count) {
            vkCmdBindIndexBuffer(cmd, mesh.indices.handle(), 0, VK_INDEX_TYPE_UINT32);
            vkCmdDrawIndexed(cmd, mesh.index_count, 1, 0, 0, 0);
        } else {
            vkCmdDraw(cmd, mesh.vertex_count, 1, 0, 0);
        }
    }
}

// The offscreen frame into the acquired window image, left ready for presenting.
void copy_to_window(VkCommandBuffer cmd, Image& frame, VkImage window_image, VkExtent2D extent) {
    frame.transition(cmd, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkImageMemoryBarrier to_dst{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    to_dst.srcAccessMask = 0;
    to_dst.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    to_dst.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    to_dst.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    to_dst.srcQueueFamilyIndex = to_dst.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    to_dst.image = window_image;
    to_dst.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &to_dst);
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.extent = {std::min(extent.width, frame.desc().width), std::min(extent.height, frame.desc().height), 1};
    vkCmdCopyImage(cmd, frame.handle(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, window_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   1, &region);
    VkImageMemoryBarrier to_present = to_dst;
    to_present.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    to_present.dstAccessMask = 0;
    to_present.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    to_present.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0, nullptr,
                         1, &to_present);
}

void deliver(PendingReadbacks& p) {
    std::erase_if(p.pending, [](auto& entry) {
        if (!entry.first.ready()) return false;
        auto pixels = entry.first.take();
        std::lock_guard lock(entry.second->mutex);
        if (pixels) entry.second->pixels = std::move(pixels).value();
        entry.second->ready = true;
        entry.second->in_flight = false;
        return true;
    });
}

// Render: every view in order, phases opaque, alpha mask, transparent; then readbacks.
void render_views(World& render) {
    RenderDevice& dev = render.resource<RenderDevice>();
    RenderAssets& ra = render.resource<RenderAssets>();
    PendingReadbacks& pending = render.resource<PendingReadbacks>();
    ViewNodes* nodes = render.get_resource_mut<ViewNodes>();
    std::vector<Entity> views;
    render.for_each_entity([&](Entity e) { if (render.has<ViewPhases>(e)) views.push_back(e); });
    std::stable_sort(views.begin(), views.end(), [&](Entity a, Entity b) {
        return render.get<ExtractedView>(a)->order < render.get<ExtractedView>(b)->order;
    });
    dev.ctx->collect();
    deliver(pending);
    VkCommandBuffer cmd = dev.ctx->begin_frame();
    std::optional<Swapchain::Frame> presented;
    bool any_window = std::any_of(views.begin(), views.end(), [&](Entity e) { return render.get<ExtractedView>(e)->window; });
    if (any_window) {
        auto acquired = dev.window->acquire();
        if (!acquired) report(acquired.error(), "acquiring a window image");
        else presented = *acquired;
    }
    for (Entity e : views) {
        const ExtractedView& v = *render.get<ExtractedView>(e);
        const ViewPhases& phases = *render.get<ViewPhases>(e);
        const ViewUniform& u = *render.get<ViewUniform>(e);
        if (v.window && !presented) continue;  // minimised, or the swapchain is being rebuilt
        if (!via_target(v)) {
            begin_window_pass(cmd, *dev.window, presented->framebuffer, v.clear);
        } else {
            ImageTarget& t = target_of(ra, v);
            if (v.prepass.any()) {
                t.begin_prepass(cmd);
                draw_items(cmd, ra, u, phases.opaque_prepass);
                draw_items(cmd, ra, u, phases.alpha_mask_prepass);
                t.end_prepass(cmd);
            }
            t.begin(cmd, v.clear);
        }
        draw_items(cmd, ra, u, phases.opaque);
        draw_items(cmd, ra, u, phases.alpha_mask);
        if (v.transmission_steps) {
            // Part i of n items holds items [i * n / parts, (i + 1) * n / parts).
            ImageTarget& t = target_of(ra, v);
            size_t n = phases.transmissive.size();
            size_t parts = std::max<size_t>(1, std::min(v.transmission_steps, n));
            for (size_t i = 0; i < parts; ++i) {
                t.end(cmd);
                t.copy_and_continue(cmd);
                draw_items(cmd, ra, u, std::span(phases.transmissive).subspan(i * n / parts, (i + 1) * n / parts - i * n / parts));
            }
        } else {
            draw_items(cmd, ra, u, phases.transmissive);
        }
        draw_items(cmd, ra, u, phases.transparent);
        if (!via_target(v)) {
            vkCmdEndRenderPass(cmd);
        } else {
            target_of(ra, v).end(cmd);
            if (v.window) copy_to_window(cmd, target_of(ra, v).color(), dev.window->image(presented->index), dev.window->extent());
        }
        if (nodes)
            for (ViewNode& node : nodes->nodes) (void)run_view_node(node, render, e, cmd);
    }
    for (auto& [image, result] : render.resource<ExtractedReadbacks>().requests) {
        auto it = ra.targets.find(image);
        if (it == ra.targets.end()) continue;
        auto r = read_image(*dev.ctx, it->second.color(), cmd);
        if (!r) { report(r.error(), "reading an image back"); continue; }
        pending.pending.emplace_back(std::move(r).value(), result);
    }
    if (presented && dev.window->readable()) {
        for (auto& shot : render.resource<ExtractedReadbacks>().screenshots) {
            auto r = read_presented(*dev.ctx, dev.window->image(presented->index), dev.window->extent(),
                                    dev.window->format(), cmd);
            if (!r) { report(r.error(), "taking a screenshot"); continue; }
            {
                std::lock_guard lock(shot->mutex);
                shot->in_flight = true;
            }
            pending.pending.emplace_back(std::move(r).value(), shot);
        }
    }
    render.resource<LastPresented>().presented = presented.has_value();
    if (presented) {
        report(dev.ctx->end_frame(presented->acquired, presented->rendered), "submitting a frame");
        report(dev.window->present(*presented), "presenting");
    } else {
        report(dev.ctx->end_frame(), "submitting a frame");
    }
}

// Cleanup: the frame's extracted entities go.
void cleanup(World& render) {
    std::vector<Entity> all;
    render.for_each_entity([&](Entity e) { all.push_back(e); });
    for (Entity e : all) (void)render.despawn(e);
}

// Main world, before the frame's update: finished screenshots are triggered on their entities,
// which then go with their observers. A capture that failed reaches no observer.
void deliver_screenshots(World& main) {
    std::vector<std::pair<Entity, std::shared_ptr<ReadbackImage::Result>>> done;
    main.for_each_entity([&](Entity e) {
        if (const Screenshot* shot = main.get<Screenshot>(e)) {
            std::lock_guard lock(shot->result->mutex);
            if (shot->result->ready) done.emplace_back(e, shot->result);
        }
    });
    for (auto& [e, result] : done) {
        ScreenshotCaptured captured;
        {
            std::lock_guard lock(result->mutex);
            captured.image = result->pixels;
        }
        if (captured.image.bytes.empty()) {
            if (const auto* by = main.get<ObservedBy>(e); by && !by->observers.empty())
                log_warn(target, "the screenshot could not be taken");
        } else {
            trigger(main, e, captured);
        }
        (void)main.despawn(e);  // an observer may have despawned it already
    }
}

}  // namespace

Result<std::vector<uint8_t>> encode_screenshot_png(const Pixels& image) {
    if (image.texel_bytes != 4 || image.width == 0 || image.height == 0 ||
        image.bytes.size() != size_t(image.width) * image.height * 4)
        return Error(fmt::format("a {}x{} image of {} bytes a texel cannot be saved as PNG", image.width, image.height,
                                 image.texel_bytes));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.bytes.data(), 0, nullptr) || size == 0)
        return Error(fmt::format("encoding the screenshot as PNG: {}", png.message));
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.bytes.data(), 0, nullptr))
        return Error(fmt::format("encoding the screenshot as PNG: {}", png.message));
    out.resize(size);
    return out;
}

void SaveToDisk::operator()(On<ScreenshotCaptured> captured) const {
    auto png = encode_screenshot_png(captured->image);
    Status written = png ? kelva_base::replace_file_atomically(
                               path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()))
                         : Status(png.error());
    if (!written) log_warn(target, "saving the screenshot to {}: {}", path.string(), written.error().chained());
    else log_info(target, "screenshot saved to {}", path.string());
}

SystemSet extract_mesh_materials_set() { return SystemSet("kelva_engine::gpu::ExtractMeshMaterials"); }
SystemSet late_material_instance_sweep_set() { return SystemSet("kelva_engine::gpu::LateMaterialInstanceSweep"); }

SystemSet render_set(RenderSet set) {
    static const char* names[] = {"PrepareAssets", "ManageViews", "Queue", "PhaseSort", "Prepare", "Render", "Cleanup"};
    return SystemSet(std::string("kelva_engine::gpu::RenderSet::") + names[int(set)]);
}

ViewNodeOutcome run_view_node(ViewNode& node, World& render, std::optional<Entity> current, VkCommandBuffer cmd) {
    if (!current || !render.alive(*current)) return ViewNodeOutcome::NoCurrentView;
    for (const auto& [name, present] : node.resources)
        if (!present(render)) {
            if (!node.warned)
                log_warn(target, "{} could not run: Resource does not exist: {}", node.name, name);
            node.warned = true;
            return ViewNodeOutcome::MissingResource;
        }
    if (node.view_query && !node.view_query(render, *current)) return ViewNodeOutcome::ViewMismatch;
    ViewNodeContext ctx{render, *current, cmd};
    Status done = node.run(ctx);
    if (!done) {
        report(done, node.name);
        return ViewNodeOutcome::Failed;
    }
    return ViewNodeOutcome::Ran;
}

void add_view_node(RenderApp& render, ViewNode node) {
    World& w = render.world();
    if (!w.contains_resource<ViewNodes>()) w.init_resource<ViewNodes>();
    w.resource<ViewNodes>().nodes.push_back(std::move(node));
}

SystemSet extract_views_set() { return SystemSet("kelva_engine::gpu::ExtractViews"); }
SystemSet transmissive_sort_set() { return SystemSet("kelva_engine::gpu::SortTransmissivePhase"); }

RenderApp::RenderApp() {
    world_.init_resource<RenderFrame>();
    Schedule& r = schedule(RenderSchedule);
    // Every pair is ordered: orderings do not pass through a set without systems (Prepare).
    for (int i = 0; i < 7; ++i)
        for (int j = i + 1; j < 7; ++j)
            r.configure_sets(configure(render_set(RenderSet(i))).before(render_set(RenderSet(j))));
}

RenderApp::~RenderApp() {
    // GPU objects go before the pipelines and pools they come from, and those before the device.
    if (auto* dev = world_.get_resource<RenderDevice>()) dev->ctx->wait_idle();
    world_.remove_resource<PendingReadbacks>();
    world_.remove_resource<ExtractedReadbacks>();
    world_.remove_resource<RenderAssets>();
    std::vector<Entity> all;
    world_.for_each_entity([&](Entity e) { all.push_back(e); });
    for (Entity e : all) (void)world_.despawn(e);
    schedules_.clear();
    world_.remove_resource<RenderDevice>();
}

Schedule& RenderApp::schedule(const ScheduleLabel& label) {
    auto& s = schedules_[label];
    if (!s) s = std::make_unique<Schedule>(label);
    return *s;
}

void RenderApp::add_systems(const ScheduleLabel& label, SystemConfigs configs) { schedule(label).add_systems(std::move(configs)); }

void RenderApp::run_frame(const World& main) {
    ++world_.resource<RenderFrame>().number;
    world_.insert_resource(MainWorld{&main});
    schedule(ExtractSchedule).run(world_);
    world_.remove_resource<MainWorld>();
    schedule(RenderSchedule).run(world_);
}

Result<RenderModule> RenderModule::create(RenderOptions options) {
    if (options.window) {
        for (auto& e : options.window->instance_extensions) options.context.instance_extensions.push_back(e);
        options.context.swapchain = true;
    }
    auto ctx = Context::create(options.context);
    if (!ctx) return ctx.error().context("no Vulkan device to render with");
    RenderModule m;
    m.device_.ctx = std::shared_ptr<Context>(std::move(ctx).value());
    m.device_.shaders = std::make_shared<ShaderLibrary>();
    m.device_.shaders->add(kelva_engine_shaders());
    for (auto table : options.shaders) m.device_.shaders->add(table);
    m.device_.pipelines = std::make_shared<PipelineCache>(*m.device_.ctx, *m.device_.shaders);
    if (options.window) {
        KELVA_TRY_ASSIGN(VkSurfaceKHR surface, options.window->create_surface(m.device_.ctx->instance()));
        KELVA_TRY_ASSIGN(auto swapchain, Swapchain::create(*m.device_.ctx, *m.device_.pipelines, surface,
                                                           options.window->drawable_size, options.window->present_mode,
                                                           options.window->owner));
        m.device_.window = std::shared_ptr<Swapchain>(std::move(swapchain));
    }
    return m;
}

void RenderModule::build(App& app) {
    as::register_asset<as::Image>(app);
    as::register_asset<as::Mesh>(app);
    as::register_asset<StandardMaterial>(app);
    app.init_resource<ClearColor>();
    app.insert_resource(device_.ctx->adapter());
    app.add_systems(PostUpdate, chain(KELVA_SYSTEM(kelva_engine::render::propagate_transforms),
                                      KELVA_SYSTEM(kelva_engine::render::compute_visibility))
                                    .before(as::asset_events_set()));

    auto render = std::make_shared<RenderApp>();
    World& rw = render->world();
    RenderAssets assets;
    auto white = Image::create(*device_.ctx, {1, 1, VK_FORMAT_R8G8B8A8_UNORM,
                                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT});
    if (white) {
        assets.white = std::move(white).value();
        uint8_t texel[4] = {255, 255, 255, 255};
        report(assets.white.upload(std::as_bytes(std::span(texel))), "uploading the white texture");
    }
    rw.insert_resource(std::move(assets));
    rw.insert_resource(device_);
    rw.init_resource<PendingReadbacks>();
    rw.init_resource<LastPresented>();
    rw.init_resource<SpecializedPipelines>();
    rw.init_resource<SpecializedThisFrame>();
    rw.init_resource<RenderMaterialInstances>();
    render->add_systems(ExtractSchedule, system("kelva_engine::gpu::late_sweep_material_instances", [](World& rw) {
                                             const World& main = *rw.get_resource<MainWorld>()->world;
                                             std::erase_if(rw.resource<RenderMaterialInstances>().instances,
                                                           [&](const auto& entry) { return !main.alive(entry.first); });
                                         }).in_set(late_material_instance_sweep_set())
                                           .after(extract_mesh_materials_set()));
    render->add_systems(ExtractSchedule, KELVA_SYSTEM(extract).in_set(extract_views_set()));
    render->add_systems(RenderSchedule, KELVA_SYSTEM(prepare_assets).in_set(render_set(RenderSet::PrepareAssets)));
    render->add_systems(RenderSchedule, KELVA_SYSTEM(manage_views).in_set(render_set(RenderSet::ManageViews)));
    render->add_systems(RenderSchedule, KELVA_SYSTEM(queue).in_set(render_set(RenderSet::Queue)));
    render->add_systems(RenderSchedule, KELVA_SYSTEM(sort_phases).in_set(render_set(RenderSet::PhaseSort)));
    render->add_systems(RenderSchedule, KELVA_SYSTEM(sort_transmissive_phase)
                                            .in_set(render_set(RenderSet::PhaseSort))
                                            .in_set(transmissive_sort_set()));
    render->add_systems(RenderSchedule, KELVA_SYSTEM(render_views).in_set(render_set(RenderSet::Render)));
    render->add_systems(RenderSchedule, KELVA_SYSTEM(cleanup).in_set(render_set(RenderSet::Cleanup)));
    app.insert_resource(RenderAppHandle{render});
    add_material_specialization<StandardMaterial>(app);
    app.add_systems(PreUpdate, KELVA_SYSTEM(deliver_screenshots));
    app.init_resource<window::FramePacing>();
    app.add_systems(Last, system("kelva_engine::gpu::render_frame", [](World& main) {
                        auto* h = main.get_resource<RenderAppHandle>();
                        if (!h) return;
                        h->app->run_frame(main);
                        bool presented = h->app->world().resource<LastPresented>().presented;
                        auto& pacing = main.resource<window::FramePacing>();
                        if (pacing.presented != presented) pacing.presented = presented;
                    }));
}

void add_mesh_marking(App& app) {
    struct MeshMarking {};
    if (app.world().contains_resource<MeshMarking>()) return;
    app.init_resource<MeshMarking>();
    as::register_asset<as::Mesh>(app);
    app.add_systems(PostUpdate, KELVA_SYSTEM(kelva_engine::gpu::mark_meshes_changed)
                                    .in_set(mark_meshes_changed_set())
                                    .after(as::asset_events_set()));
}

RenderApp* render_app(App& app) {
    auto* h = app.world().get_resource<RenderAppHandle>();
    return h ? h->app.get() : nullptr;
}

bool image_on_gpu(const World& render, as::AssetId image) {
    const auto* ra = render.get_resource<RenderAssets>();
    return ra && ra->images.contains(image);
}

void finish_rendering(App& app) {
    auto* h = app.world().get_resource<RenderAppHandle>();
    if (!h) return;
    World& rw = h->app->world();
    rw.resource<RenderDevice>().ctx->wait_idle();
    deliver(rw.resource<PendingReadbacks>());
}

}  // namespace kelva_engine::gpu
