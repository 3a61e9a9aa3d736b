#include "formats/gltf/builder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/json.hpp"

namespace olvex::gltf::builder {

namespace {

using kelva_base::json::Writer;

template <class T>
std::span<const std::uint8_t> raw_bytes(std::span<const T> values) {
    static_assert(std::endian::native == std::endian::little, "buffer data are written in host order");
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

void write_pair_list(Writer& w, const auto& list) {
    w.begin_array();
    for (const auto& [a, b] : list) {
        w.begin_array();
        w.u64(a);
        w.u64(b);
        w.end_array();
    }
    w.end_array();
}

void write_f32s(Writer& w, std::span<const float> values) {
    w.begin_array();
    for (float v : values) w.f32(v);
    w.end_array();
}

void write_rgb(Writer& w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    w.begin_array();
    w.u64(r);
    w.u64(g);
    w.u64(b);
    w.end_array();
}

struct ColourFields {
    std::uint8_t r, g, b, index;
};
std::optional<ColourFields> colour_of(const MaterialKey& key) {
    if (const auto* c = std::get_if<ColorKey>(&key)) return ColourFields{c->r, c->g, c->b, c->palette_index};
    if (const auto* c = std::get_if<PaletteColorKey>(&key)) return ColourFields{c->r, c->g, c->b, c->palette_index};
    return std::nullopt;
}

// Bank and image of a model- or terrain-texture key.
std::optional<std::pair<std::uint16_t, std::uint8_t>> bank_image_of(const MaterialKey& key) {
    if (const auto* t = std::get_if<TextureKey>(&key)) return std::pair{t->texture_id, t->image_id};
    if (const auto* t = std::get_if<TerrainTextureKey>(&key)) return std::pair{t->texture_set, t->texture_number};
    return std::nullopt;
}

}  // namespace

SceneBuilder::SceneBuilder(texture_cache::TextureCache* cache, bool optimize_png, std::uint64_t binary_limit)
    : cache_(cache), optimize_png_(optimize_png), binary_limit_(binary_limit) {}

std::uint64_t SceneBuilder::append(std::span<const std::uint8_t> bytes, bool align) {
    auto& buffer = doc_.buffer;
    const std::size_t padded = align ? (buffer.size() + 3) & ~std::size_t(3) : buffer.size();
    if (overflowed_ || padded + bytes.size() > binary_limit_) {
        // Past the container's reach: keep the bookkeeping, stop storing data.
        overflowed_ = true;
        return padded;
    }
    buffer.resize(padded, 0);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    return padded;
}

std::uint32_t SceneBuilder::add_accessor(std::span<const std::uint8_t> data, std::uint32_t count,
                                         std::uint32_t component_type, const char* type,
                                         std::optional<std::uint32_t> target, std::optional<std::array<float, 3>> min,
                                         std::optional<std::array<float, 3>> max) {
    const std::uint64_t offset = append(data, true);
    doc_.buffer_views.push_back({offset, data.size(), target});
    doc_.accessors.push_back(
        {static_cast<std::uint32_t>(doc_.buffer_views.size() - 1), count, component_type, type, min, max});
    return static_cast<std::uint32_t>(doc_.accessors.size() - 1);
}

std::uint32_t SceneBuilder::add_vec3_accessor(std::span<const Vec3> points, std::optional<std::array<float, 3>> min,
                                              std::optional<std::array<float, 3>> max) {
    return add_accessor(raw_bytes(points), static_cast<std::uint32_t>(points.size()), kFloat, "VEC3", kArrayBuffer,
                        min, max);
}

std::uint32_t SceneBuilder::add_png_texture(std::span<const std::uint8_t> png, std::uint32_t sampler) {
    const std::uint64_t offset = append(png, false);
    doc_.buffer_views.push_back({offset, png.size(), std::nullopt});
    doc_.images.push_back({static_cast<std::uint32_t>(doc_.buffer_views.size() - 1)});
    doc_.textures.push_back({static_cast<std::uint32_t>(doc_.images.size() - 1), sampler});
    return static_cast<std::uint32_t>(doc_.textures.size() - 1);
}

std::string SceneBuilder::primitive_extras(const ScenePrimitive& p) const {
    if (p.sources.empty() && p.vertex_flags.empty() && !p.admission) return {};
    Writer w;
    w.begin_object();
    if (!p.sources.empty()) {
        w.key("olvex_geometry");
        w.begin_object();
        w.key("version");
        w.u64(1);
        w.key("source_vertices");
        write_pair_list(w, p.sources);
        w.end_object();
    }
    if (std::holds_alternative<TextureKey>(p.material) && p.from_model) {
        w.key("olvex_texcoords");
        w.begin_object();
        w.key("version");
        w.u64(1);
        w.key("pixels");
        w.begin_array();
        for (const Vec2& uv : p.texcoords) {
            w.begin_array();
            w.f32(uv[0] * 0.0625f);
            w.f32(uv[1] * 0.0625f);
            w.end_array();
        }
        w.end_array();
        w.end_object();
    }
    const auto colour = colour_of(p.material);
    if (colour) {
        w.key("olvex_solid_palette");
        w.begin_object();
        w.key("version");
        w.u64(1);
        w.key("index");
        w.u64(colour->index);
        w.end_object();
    }
    if (!p.vertex_flags.empty()) {
        w.key("olvex_lighting");
        w.begin_object();
        w.key("version");
        w.u64(5);
        w.key("vertices");
        write_pair_list(w, p.vertex_flags);
        w.key("radius_fixed");
        w.u64(p.radius);
        w.key("solid_rgb");
        if (colour) {
            write_rgb(w, colour->r, colour->g, colour->b);
        } else {
            w.null();
        }
        w.end_object();
    }
    if (p.admission) {
        w.key("olvex_admission");
        w.begin_object();
        w.key("version");
        w.u64(p.admission->version);
        w.key("radius_fixed");
        w.u64(p.admission->radius_fixed);
        w.key("polygons");
        w.begin_array();
        for (const AdmissionPolygon& polygon : p.admission->polygons) {
            w.begin_object();
            w.key("source_face");
            w.u64(polygon.source_face);
            w.key("vertices");
            if (polygon.vertices) {
                w.begin_array();
                for (std::uint32_t v : *polygon.vertices) w.u64(v);
                w.end_array();
            } else {
                w.null();
            }
            w.key("normal");
            if (polygon.normal) {
                write_f32s(w, *polygon.normal);
            } else {
                w.null();
            }
            w.end_object();
        }
        w.end_array();
        w.end_object();
    }
    w.end_object();
    return w.take();
}

std::uint64_t binary_size(const std::vector<ScenePrimitive>& primitives) {
    std::uint64_t bytes = 0;
    for (const ScenePrimitive& p : primitives)
        bytes += 12 * (p.positions.size() + p.normals.size()) + 8 * p.texcoords.size() + 4 * p.indices.size() + 12;
    return bytes;
}

void SceneBuilder::reserve_binary(std::uint64_t bytes) {
    const std::uint64_t total = doc_.buffer.size() + bytes;
    if (total > binary_limit_ || total <= doc_.buffer.capacity()) return;
    // A quarter more than asked: the texture images appended between the meshes
    // then fit without copying the whole buffer again. Pages never written cost nothing.
    doc_.buffer.reserve(std::min(total + total / 4, binary_limit_));
}

std::uint32_t SceneBuilder::add_mesh(std::vector<ScenePrimitive> primitives) {
    Mesh mesh;
    std::vector<Vec2> uv;
    for (ScenePrimitive& p : primitives) {
        const auto bank_image = bank_image_of(p.material);
        // Bank images that are not a model's keep their coordinates as they are.
        const bool scaled = !bank_image || p.from_model;
        if (scaled) uv.resize(p.texcoords.size());
        if (bank_image && p.from_model) {
            float w = 16.0f, h = 16.0f;
            bool sized = false;
            if (cache_) {
                if (auto dims = cache_->image_dimensions(bank_image->first, bank_image->second)) {
                    w = 16.0f * float(dims->first == 0 ? 1 : dims->first);
                    h = 16.0f * float(dims->second == 0 ? 1 : dims->second);
                    sized = true;
                }
            }
            for (std::size_t i = 0; i < uv.size(); ++i) {
                const Vec2& t = p.texcoords[i];
                uv[i] = sized ? Vec2{t[0] / w, 1.0f - t[1] / h} : Vec2{t[0] * 0.0625f, 1.0f - t[1] * 0.0625f};
            }
        } else if (!bank_image) {
            for (std::size_t i = 0; i < uv.size(); ++i)
                uv[i] = {p.texcoords[i][0] * 0.0078125f, 1.0f - p.texcoords[i][1] * 0.0078125f};
        }
        // The bounds are taken from the data itself so that they match it bit for bit.
        std::optional<std::array<float, 3>> lo, hi;
        if (!p.positions.empty()) {
            lo = p.positions[0];
            hi = p.positions[0];
            for (const Vec3& v : p.positions)
                for (int k = 0; k < 3; ++k) {
                    if (v[k] < (*lo)[k]) (*lo)[k] = v[k];
                    if (v[k] > (*hi)[k]) (*hi)[k] = v[k];
                }
        }
        Primitive out;
        out.position = add_vec3_accessor(p.positions, lo, hi);
        out.normal = add_vec3_accessor(p.normals);
        const std::span<const Vec2> texcoords = scaled ? std::span<const Vec2>(uv) : std::span<const Vec2>(p.texcoords);
        out.texcoord = add_accessor(raw_bytes(texcoords), static_cast<std::uint32_t>(texcoords.size()), kFloat, "VEC2",
                                    kArrayBuffer);
        out.indices = add_accessor(raw_bytes(std::span<const std::uint32_t>(p.indices)),
                                   static_cast<std::uint32_t>(p.indices.size()), kUnsignedInt, "SCALAR",
                                   kElementArrayBuffer);
        out.material = material_for(p.material);
        out.extras = primitive_extras(p);
        mesh.primitives.push_back(std::move(out));
    }
    doc_.meshes.push_back(std::move(mesh));
    return static_cast<std::uint32_t>(doc_.meshes.size() - 1);
}

std::string SceneBuilder::flat_metadata(std::uint16_t bank, std::uint8_t image,
                                        std::optional<FlatAttributes> attributes) {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> dims;
    std::optional<float> scale;
    if (cache_) {
        cache_->note_reference(bank, image, "flat sprite");
        dims = cache_->image_dimensions(bank, image);
        scale = cache_->texture_scale(bank, image);
    }
    Writer w;
    w.begin_object();
    w.key("version");
    w.u64(1);
    w.key("texture_id");
    w.u64(bank);
    w.key("image_id");
    w.u64(image);
    w.key("dimensions");
    if (dims) {
        w.begin_array();
        w.u64(dims->first);
        w.u64(dims->second);
        w.end_array();
    } else {
        w.null();
    }
    w.key("texture_scale");
    if (scale) {
        w.f32(*scale);
    } else {
        w.null();
    }
    w.key("flags");
    w.u64(attributes ? (attributes->flags | 1u) : 1u);
    w.key("alpha");
    w.u64(attributes ? attributes->alpha + 1u : 255u);
    w.end_object();
    return w.take();
}

OlvexResult<SceneDocument> SceneBuilder::finish(std::vector<PointLight> lights) {
    if (overflowed_)
        return OlvexError::gltf("scene data exceed the binary container's 32-bit lengths (" +
                                std::to_string(binary_limit_) + " bytes of buffer at most)");
    const auto n = static_cast<std::uint32_t>(doc_.nodes.size());
    Node root;
    root.name = "Root";
    root.children.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) root.children.push_back(i);
    doc_.nodes.push_back(std::move(root));
    doc_.root = n;
    doc_.lights = std::move(lights);
    return std::move(doc_);
}

}  // namespace olvex::gltf::builder
