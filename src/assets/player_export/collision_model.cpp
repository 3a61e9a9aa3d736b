#include "assets/player_export/collision_model.hpp"

#include "formats/import/ini_text.hpp"

namespace kelva_assets::player_export {

namespace m3 = olvex::import::model3d;

namespace {

float fixed(std::int32_t v) { return static_cast<float>(v) * 0.00390625f; }
float fixed(std::uint32_t v) { return static_cast<float>(v) * 0.00390625f; }

}  // namespace

std::vector<CollisionSubobject> convert_subobjects(std::vector<m3::ModelSubobject> subobjects) {
    std::vector<CollisionSubobject> out;
    out.reserve(subobjects.size());
    for (auto& s : subobjects) {
        CollisionSubobject c;
        c.center = {fixed(s.x), fixed(s.y), fixed(s.z)};
        c.radius = fixed(s.radius);
        c.extents = s.extra;
        c.faces.assign(s.face_indices.begin(), s.face_indices.end());
        out.push_back(std::move(c));
    }
    return out;
}

kelva_base::Result<CollisionGeometry> collision_geometry_from_model(std::span<const std::uint8_t> bytes) {
    auto model = m3::parse_model3d(bytes);
    if (!model) return model.error().to_error();
    auto subobjects = m3::parse_model_subobjects(bytes);
    if (!subobjects) return subobjects.error().to_error();
    CollisionGeometry g;
    g.version = model->header.version;
    g.radius = fixed(model->header.radius);
    g.vertices = std::move(model->vertices);
    g.normals = std::move(model->face_normals);
    g.faces.reserve(model->faces.size());
    std::vector<std::optional<TextureRef>> textures;
    textures.reserve(model->faces.size());
    for (const m3::Face& face : model->faces) {
        std::vector<std::uint32_t> corners;
        corners.reserve(face.corners.size());
        for (const auto& c : face.corners) corners.push_back(c.vertex_index);
        g.faces.push_back(std::move(corners));
        if (const auto* t = std::get_if<m3::TextureRef>(&face.texture_data)) textures.push_back(TextureRef{t->texture_id, t->image_id});
        else textures.push_back(std::nullopt);
    }
    g.textures = std::move(textures);
    g.subobjects = convert_subobjects(std::move(*subobjects));
    KELVA_TRY(check_collision_geometry(g));
    return g;
}

}  // namespace kelva_assets::player_export

#include <fmt/core.h>

namespace kelva_assets::player_export {

using kelva_base::Error;
namespace rob = olvex::import::rob;

using olvex::import::ini_text::ascii_upper;

SegmentMap segment_map(const rob::RobArchive& archive) {
    SegmentMap out;
    for (const auto& segment : archive.segments)
        out.emplace(ascii_upper(rob::segment_name(segment)), &segment);
    return out;
}

kelva_base::Result<StaticCollisionModel> load_static_model(const SegmentMap& segments, std::string_view archive_path,
                                                           std::string_view name,
                                                           const olvex::import::original_registry::OriginalRegistry& registry) {
    const auto found = segments.find(std::string(name));
    if (found == segments.end()) return Error(fmt::format("{}: missing named model {}", archive_path, name));
    const rob::RobSegment& segment = *found->second;
    StaticCollisionModel out;
    if ((segment.type == 0 || segment.type == 256) && segment.data_size != 0) {
        KELVA_TRY_ASSIGN(static_cast<CollisionGeometry&>(out), collision_geometry_from_model(segment.data));
    } else if (segment.type == 512) {
        const auto* file = olvex::import::original_registry::preferred_registered(
            registry, name, {olvex::import::GameFileKind::Model3dc});
        if (!file) return Error(fmt::format("model {}: missing external 3DC", name));
        if (!file->bytes) return Error("collision model bytes absent").context(file->path.generic_string());
        KELVA_TRY_ASSIGN(static_cast<CollisionGeometry&>(out), collision_geometry_from_model(*file->bytes));
    } else {
        return Error(fmt::format("model {}: unsupported ROB segment type {}", name, segment.type));
    }
    out.flags = segment.attribute16;
    return out;
}

}  // namespace kelva_assets::player_export
