#include "formats/gltf/world_conversion.hpp"

#include <fmt/format.h>

#include <cstring>
#include <map>
#include <system_error>

namespace olvex::gltf {

namespace {

bool is_identity(const std::array<float, 16>& m) {
    for (std::size_t i = 0; i < 16; ++i)
        if (!(m[i] == ((i % 5 == 0) ? 1.0f : 0.0f))) return false;  // a NaN counts as different
    return true;
}

std::string render_extras(const PlacedModel& p, const std::string& flat) {
    std::string out = R"({"olvex_render":{"version":1,"rob_attributes":)";
    out += p.rob_attributes ? std::to_string(*p.rob_attributes) : std::string("null");
    out += "}";
    if (!flat.empty()) {
        out += R"(,"olvex_flat":)";
        out += flat;
    }
    out += "}";
    return out;
}

std::optional<Palette> palette_view(const ConversionSettings& settings) {
    if (!settings.palette) return std::nullopt;
    return Palette(*settings.palette);
}

}  // namespace

void add_positioned_models(builder::SceneBuilder& b, const std::vector<PlacedModel>& placements,
                           std::optional<Palette> palette) {
    const bool textures = b.textures_enabled();
    // First placement of each key converts its model, all of them in parallel.
    std::map<std::string, std::size_t> representative;
    std::vector<NamedModel> models;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const auto& key = placements[i].mesh_key;
        if (key && representative.emplace(*key, models.size()).second) models.emplace_back(*key, placements[i].model);
    }
    std::vector<NamedPrimitives> converted = build_primitives_parallel(models, palette, textures);
    std::uint64_t bytes = 0;
    for (const auto& entry : converted) bytes += builder::binary_size(entry.second);
    b.reserve_binary(bytes);

    std::map<std::string, std::uint32_t> meshes;
    for (const PlacedModel& p : placements) {
        std::optional<std::uint32_t> mesh;
        if (p.mesh_key) {
            if (auto it = meshes.find(*p.mesh_key); it != meshes.end()) {
                mesh = it->second;
            } else {
                auto& primitives = converted[representative.at(*p.mesh_key)].second;
                if (!primitives.empty()) {
                    mesh = b.add_mesh(std::move(primitives));
                    meshes.emplace(*p.mesh_key, *mesh);
                }
            }
        } else {
            auto primitives = build_model_primitives(p.model, palette, textures);
            if (!primitives.empty()) mesh = b.add_mesh(std::move(primitives));
        }
        std::string flat;
        if (p.flat) {
            std::optional<builder::FlatAttributes> attributes;
            if (p.flat->attributes) attributes = builder::FlatAttributes{p.flat->attributes->flags, p.flat->attributes->alpha_byte};
            flat = b.flat_metadata(p.flat->texture_id, p.flat->image_id, attributes);
        }
        builder::Node node;
        node.name = p.name;
        node.mesh = mesh;
        if (!is_identity(p.transform)) node.matrix = p.transform;
        node.extras = render_extras(p, flat);
        b.nodes().push_back(std::move(node));
    }
}

OlvexResult<builder::SceneDocument> convert_world_terrain(const olvex::import::wld::WldFile* terrain,
                                                          std::uint16_t texture_set,
                                                          const std::vector<PlacedModel>& placements,
                                                          const ConversionSettings& settings) {
    builder::SceneBuilder b(settings.cache, settings.optimize_png);
    if (terrain) {
        // The terrain converter reads each quadrant's planes as one run.
        std::array<std::vector<std::uint8_t>, 4> runs;
        std::array<TerrainSection, 4> sections;
        for (std::size_t s = 0; s < 4; ++s) {
            for (const auto& plane : terrain->sections[s].planes) runs[s].insert(runs[s].end(), plane.begin(), plane.end());
            sections[s] = runs[s];
        }
        auto primitives = build_terrain_primitives(sections, texture_set);
        if (!primitives) return std::move(primitives).error();
        if (!primitives->empty()) {
            b.reserve_binary(builder::binary_size(*primitives));
            const std::uint32_t mesh = b.add_mesh(std::move(*primitives));
            b.nodes().push_back(builder::Node{.name = "Terrain", .mesh = mesh});
        }
    }
    add_positioned_models(b, placements, palette_view(settings));
    if (b.nodes().empty()) return OlvexError::conversion("No terrain or positioned models found to convert");
    return b.finish();
}

OlvexResult<builder::SceneDocument> convert_world_lights(const std::vector<PlacedModel>& placements,
                                                         const std::vector<SceneLight>& lights,
                                                         const ConversionSettings& settings,
                                                         olvex::import::kvx::KvxLog* log) {
    if (placements.empty() && lights.empty())
        return OlvexError::conversion("No positioned models or lights to convert");
    if (log)
        log->push_back({olvex::import::kvx::KvxLogLine::Level::Trace, std::string(kLogTarget),
                        fmt::format("Converting {} positioned models to GLTF", placements.size())});
    builder::SceneBuilder b(settings.cache, settings.optimize_png);
    add_positioned_models(b, placements, palette_view(settings));
    std::vector<builder::PointLight> points;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        points.push_back({lights[i].name, lights[i].color, lights[i].range});
        b.nodes().push_back(builder::Node{.name = lights[i].name,
                                          .translation = lights[i].position,
                                          .light = static_cast<std::uint32_t>(i)});
    }
    if (b.nodes().empty()) return OlvexError::conversion("No valid positioned models found to convert");
    return b.finish(std::move(points));
}

std::optional<std::filesystem::path> find_world_ini(const std::filesystem::path& folder) {
    for (const char* name : {"WORLD.INI", "world.ini"}) {
        std::error_code ec;
        const auto path = folder / name;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return std::nullopt;
}

}  // namespace olvex::gltf
