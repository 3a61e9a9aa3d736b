#include "formats/gltf/primitives.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <limits>
#include <map>

namespace olvex::gltf {

namespace {

using olvex::import::model3d::Face;
using olvex::import::model3d::Model3d;
using olvex::import::model3d::SolidColor;
using olvex::import::model3d::TextureRef;

// Model space to glTF space for directions: x and y negated, NaN made zero.
Vec3 direction_to_gltf(const Vec3& v) {
    return {std::isnan(v[0]) ? -0.0f : -v[0], std::isnan(v[1]) ? -0.0f : -v[1], std::isnan(v[2]) ? 0.0f : v[2]};
}

Vec3 position_to_gltf(const Vec3& v) {
    return {std::isnan(v[0]) ? -0.0f : -v[0] / 20.0f, std::isnan(v[1]) ? -0.0f : -v[1] / 20.0f,
            std::isnan(v[2]) ? 0.0f : v[2] / 20.0f};
}

bool all_finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

MaterialKey material_for(const Face& face, std::optional<Palette> palette, bool keep_textures) {
    if (const auto* t = std::get_if<TextureRef>(&face.texture_data)) {
        if (keep_textures) return TextureKey{t->texture_id, t->image_id};
        return NoTextureKey{};
    }
    const std::uint8_t c = std::get<SolidColor>(face.texture_data).index;
    std::uint8_t r = 128, g = 128, b = 128;
    if (palette) {
        r = (*palette)[3 * c];
        g = (*palette)[3 * c + 1];
        b = (*palette)[3 * c + 2];
    }
    if (keep_textures && palette) return PaletteColorKey{r, g, b, c};
    return ColorKey{r, g, b, c};
}

}  // namespace

PrimitiveBuffers empty_primitive(MaterialKey material, bool from_model) {
    PrimitiveBuffers p;
    const float inf = std::numeric_limits<float>::infinity();
    p.bounds_min = {inf, inf, inf};
    p.bounds_max = {-inf, -inf, -inf};
    p.material = material;
    p.from_model = from_model;
    return p;
}

void widen_bounds(PrimitiveBuffers& p, const Vec3& v) {
    for (int k = 0; k < 3; ++k) {
        if (v[k] < p.bounds_min[k]) p.bounds_min[k] = v[k];
        if (v[k] > p.bounds_max[k]) p.bounds_max[k] = v[k];
    }
}

kelva_base::json::Value to_json(const AdmissionPolygon& polygon) {
    using kelva_base::json::Value;
    Value out = Value::object();
    out.set("source_face", Value(polygon.source_face));
    if (polygon.vertices) {
        Value list = Value::array();
        for (std::uint32_t v : *polygon.vertices) list.push(Value(v));
        out.set("vertices", std::move(list));
    } else {
        out.set("vertices", Value(nullptr));
    }
    if (polygon.normal) {
        Value list = Value::array();
        for (float f : *polygon.normal) list.push(Value(f));
        out.set("normal", std::move(list));
    } else {
        out.set("normal", Value(nullptr));
    }
    return out;
}

kelva_base::json::Value to_json(const AdmissionMetadata& metadata) {
    using kelva_base::json::Value;
    Value out = Value::object();
    out.set("version", Value(metadata.version));
    out.set("radius_fixed", Value(metadata.radius_fixed));
    Value polygons = Value::array();
    for (const AdmissionPolygon& p : metadata.polygons) polygons.push(to_json(p));
    out.set("polygons", std::move(polygons));
    return out;
}

std::optional<std::vector<std::uint32_t>> collect_corner_vertices(
    const std::vector<std::optional<std::uint32_t>>& corners) {
    std::vector<std::uint32_t> out;
    out.reserve(corners.size());
    for (const auto& c : corners) {
        if (!c) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

std::vector<PrimitiveBuffers> build_model_primitives(const Model3d& model, std::optional<Palette> palette,
                                                     bool keep_textures) {
    std::vector<PrimitiveBuffers> out;
    if (model.vertices.empty()) return out;
    std::map<MaterialKey, PrimitiveBuffers> by_key;
    const bool animated = model.header.num_frames > 1;
    const std::size_t vertex_total = model.vertices.size();
    std::uint64_t r = 0;  // corners of all earlier faces
    std::vector<std::optional<std::uint32_t>> corner_table;  // reused from face to face

    for (std::size_t i = 0; i < model.faces.size(); ++i) {
        const Face& face = model.faces[i];
        const std::size_t corner_count = face.corners.size();
        if (corner_count < 3) {
            r += corner_count;
            continue;
        }
        const bool has_face_normal = i < model.face_normals.size();
        const Vec3 n = has_face_normal ? direction_to_gltf(model.face_normals[i]) : Vec3{0.0f, 0.0f, 1.0f};
        const MaterialKey key = material_for(face, palette, keep_textures);
        auto it = by_key.find(key);
        if (it == by_key.end()) {
            PrimitiveBuffers fresh = empty_primitive(key, true);
            fresh.admission = AdmissionMetadata{1, model.header.radius, {}};
            fresh.radius = model.header.radius;
            it = by_key.emplace(key, std::move(fresh)).first;
        }
        PrimitiveBuffers& prim = it->second;
        const bool solid = std::holds_alternative<SolidColor>(face.texture_data);
        const std::array<std::uint8_t, 2> flags{static_cast<std::uint8_t>((face.tex_hi * 4u) & 0xFF),
                                                static_cast<std::uint8_t>(solid ? 1 : 0)};
        corner_table.assign(corner_count, std::nullopt);

        for (std::size_t v = 1; v + 1 < corner_count; ++v) {
            const std::size_t tri[3] = {0, v, v + 1};
            bool valid = true;
            for (std::size_t c : tri)
                if (face.corners[c].vertex_index >= vertex_total) valid = false;
            if (!valid) continue;
            for (std::size_t c : tri) {
                const auto& corner = face.corners[c];
                const Vec3 position = position_to_gltf(model.vertices[corner.vertex_index]);
                const std::uint32_t index = static_cast<std::uint32_t>(prim.positions.size());
                prim.positions.push_back(position);
                widen_bounds(prim, position);
                if (!corner_table[c]) corner_table[c] = index;
                if (animated) prim.sources.emplace_back(corner.vertex_index, static_cast<std::uint32_t>(i));

                std::optional<std::uint64_t> selected;
                if (!model.normal_indices.empty()) {
                    const std::uint64_t p = r + c;
                    if (p < model.normal_indices.size()) selected = model.normal_indices[p];
                } else if (!model.vertex_normals.empty()) {
                    selected = corner.vertex_index;
                }
                Vec3 normal = n;
                if (selected && *selected < model.vertex_normals.size()) {
                    const Vec3& vn = model.vertex_normals[*selected];
                    const float length2 = vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2];
                    if (std::isnormal(length2)) normal = direction_to_gltf(vn);
                }
                prim.normals.push_back(normal);
                prim.vertex_flags.push_back(flags);
                prim.texcoords.push_back({static_cast<float>(corner.u), static_cast<float>(corner.v)});
                prim.indices.push_back(index);
            }
        }

        AdmissionPolygon polygon;
        polygon.vertices = collect_corner_vertices(corner_table);
        if (has_face_normal && all_finite(model.face_normals[i])) polygon.normal = direction_to_gltf(model.face_normals[i]);
        polygon.source_face = static_cast<std::uint32_t>(i);
        prim.admission->polygons.push_back(std::move(polygon));
        r += corner_count;
    }

    for (auto& [key, prim] : by_key)
        if (!prim.indices.empty()) out.push_back(std::move(prim));
    return out;
}

std::vector<NamedPrimitives> build_primitives_parallel(const std::vector<NamedModel>& models,
                                                       std::optional<Palette> palette, bool keep_textures) {
    std::vector<NamedPrimitives> out(models.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, models.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              out[i].first = models[i].first;
                              out[i].second = build_model_primitives(models[i].second, palette, keep_textures);
                          }
                      });
    return out;
}

}  // namespace olvex::gltf
