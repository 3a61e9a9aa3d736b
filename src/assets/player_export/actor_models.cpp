#include "assets/player_export/actor_models.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

#include "assets/source/original_source.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/install_paths.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"

namespace kelva_assets::player_export {

using kelva_base::Error;
using kelva_base::Result;
using olvex::import::GameFileKind;
namespace reg = olvex::import::original_registry;
namespace rob = olvex::import::rob;
namespace t = olvex::import::ini_text;
using Json = kelva_base::json::Value;

namespace {

const rob::RobSegment* archive_segment(const rob::RobArchive& archive, std::string_view stem) {
    for (const auto& s : archive.segments)
        if (t::equals_ascii_nocase(rob::segment_name(s), stem)) return &s;
    return nullptr;
}

// Files of the wanted kinds named as the stem, in source order.
std::vector<const reg::RegisteredOriginal*> standalone(const reg::OriginalRegistry& registry, std::string_view stem,
                                                       bool want_3d, bool want_3dc) {
    std::vector<const reg::RegisteredOriginal*> out;
    for (const auto& [key, e] : registry.entries) {
        const bool kind_ok = (e.kind == GameFileKind::Model3d && want_3d) || (e.kind == GameFileKind::Model3dc && want_3dc);
        if (kind_ok && t::equals_ascii_nocase(e.name, stem)) out.push_back(&e);
    }
    std::stable_sort(out.begin(), out.end(), [&](const auto* a, const auto* b) {
        return olvex::import::install_paths::classify_art_path(registry.root, a->path) < olvex::import::install_paths::classify_art_path(registry.root, b->path);
    });
    return out;
}

Result<CollisionGeometry> geometry_of(const std::vector<std::uint8_t>& bytes, std::string context) {
    auto g = collision_geometry_from_model(bytes);
    if (!g) return std::move(g).error().context(std::move(context));
    return g;
}

bool is_integer_one(const Json* v) {
    if (!v || !v->is_number()) return false;
    const auto& n = v->as_number();
    return (n.kind == kelva_base::json::Number::Kind::U64 && n.u == 1) || (n.kind == kelva_base::json::Number::Kind::I64 && n.i == 1);
}

std::optional<std::string_view> string_member(const Json& object, std::string_view key) {
    const Json* v = object.is_object() ? object.find(key) : nullptr;
    if (v && v->is_string()) return v->as_string();
    return std::nullopt;
}

std::string loaded_path_text(const Json* v) {
    if (!v || !v->is_string()) return "None";
    return fmt::format("Some({})", t::quoted(v->as_string()));
}

// Enters a geometry under its stem, or checks that it equals the one there.
bool enter_geometry(ActorCollisionModels& out, const std::string& stem, CollisionGeometry geometry) {
    const auto [at, added] = out.models.emplace(stem, geometry);
    return added || kelva_base::json::to_compact(at->second) == kelva_base::json::to_compact(geometry);
}

}  // namespace

Result<CollisionGeometry> select_collision_geometry(std::string_view path, std::string_view stem,
                                                   const reg::OriginalRegistry& registry, const rob::RobArchive& archive) {
    const std::string_view last = path.substr(path.find_last_of("/\\") == std::string_view::npos ? 0 : path.find_last_of("/\\") + 1);
    const std::size_t dot = last.find_last_of('.');
    const std::string ext = t::ascii_upper(dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1));
    const bool only_3dc = ext == "3DC", only_3d = ext == "3D";
    const auto candidates = standalone(registry, stem, !only_3dc, !only_3d);
    const rob::RobSegment* segment = archive_segment(archive, stem);
    if (!candidates.empty()) {
        const auto* first = candidates.front();
        if (!first->bytes) return Error(fmt::format("{}: model bytes absent", first->path.generic_string()));
        const bool agree = std::all_of(candidates.begin() + 1, candidates.end(),
                                       [&](const auto* c) { return c->bytes && *c->bytes == *first->bytes; });
        if (agree) return geometry_of(*first->bytes, first->path.generic_string());
        if (!segment) return Error(fmt::format("model {}: ambiguous standalone payloads; source selection unsupported", path));
    }
    if (!segment) return Error(fmt::format("model {}: absent from standalone files and world archive", path));
    if ((segment->type == 0 || segment->type == 256) && segment->data_size != 0)
        return geometry_of(segment->data, fmt::format("world archive model {}", path));
    if (segment->type == 512) {
        const auto external = standalone(registry, stem, false, true);
        if (external.empty()) return Error(fmt::format("model {}: missing external 3DC", path));
        const auto* first = external.front();
        if (!first->bytes) return Error(fmt::format("{}: model bytes absent", first->path.generic_string()));
        for (std::size_t i = 1; i < external.size(); ++i)
            if (!external[i]->bytes || *external[i]->bytes != *first->bytes)
                return Error(fmt::format("model {}: ambiguous external 3DC payloads", path));
        return geometry_of(*first->bytes, first->path.generic_string());
    }
    return Error(fmt::format("model {}: unsupported archive segment type {}", path, segment->type));
}

Result<ActorCollisionModels> actor_collision_models(const olvex::import::kvx::KvxMap& map, const reg::OriginalRegistry& registry,
                                                   const rob::RobArchive& archive, std::uint32_t world) {
    const Json metadata = olvex::import::kvx::kvx_metadata(map, nullptr);
    const Json* objects = metadata.is_object() ? metadata.find("mpob_objects") : nullptr;
    if (!objects || !objects->is_array()) return Error("missing MPOB metadata");
    const Json* actors = metadata.find("actors");
    if (!actors || !actors->is_array()) return Error("missing RAHD metadata");
    ActorCollisionModels out;
    out.object_count = objects->as_array().size();

    for (std::uint32_t i = 0; i < objects->as_array().size(); ++i) {
        const Json& object = objects->as_array()[i];
        if (!is_integer_one(object.is_object() ? object.find("object_type") : nullptr)) continue;
        // The model path, or none when the object has no collision model; an error is recorded.
        auto choose = [&]() -> Result<std::optional<std::string>> {
            const std::optional<std::string_view> script = string_member(object, "script_name");
            if (!script) return Error("missing script name");
            const Json* actor = nullptr;
            for (const Json& a : actors->as_array())
                if (const std::optional<std::string_view> name = string_member(a, "script_name"); name && t::equals_ascii_nocase(*name, *script)) {
                    actor = &a;
                    break;
                }
            if (!actor) return Error(fmt::format("actor {}: missing model-path definition", *script));
            const Json* load = actor->find("model_load_path");
            const std::string_view mode = load && load->is_string() ? load->as_string() : std::string_view();
            if (load && load->is_string() && mode == "none") {
                const std::optional<std::string_view> model = string_member(object, "model_name");
                if (!model) return Error("missing MPOB model name");
                if (!model->empty() && is_integer_one(object.find("is_static"))) return std::optional<std::string>(*model);
                return std::optional<std::string>();
            }
            if (load && load->is_string() && mode == "static") {
                const Json* raan = actor->find("raan_entries");
                const std::optional<std::string_view> file = raan && raan->is_array() && !raan->as_array().empty()
                                              ? string_member(raan->as_array().front(), "file_path")
                                              : std::nullopt;
                if (!file) return Error("static actor has no RAAN model");
                return std::optional<std::string>(*file);
            }
            if (load && load->is_string() && mode == "animation_table") return std::optional<std::string>();
            return Error(fmt::format("actor {}: unsupported loaded model path {}", *script, loaded_path_text(load)));
        };
        auto path = choose();
        auto record = [&](const Error& e) {
            out.unsupported[i] = fmt::format("world {} MPOB {}: {}", world, i, e.chained());
        };
        if (!path) {
            record(path.error());
            continue;
        }
        if (!*path) {
            out.collision_flags[i] = 0;
            continue;
        }
        const std::string stem = kelva_assets::source::file_stem(**path);
        if (stem.empty()) {
            record(Error(fmt::format("empty live model name {}", t::quoted(**path))));
            continue;
        }
        auto geometry = select_collision_geometry(**path, stem, registry, archive);
        if (!geometry) {
            record(geometry.error());
            continue;
        }
        const rob::RobSegment* segment = archive_segment(archive, stem);
        if (!enter_geometry(out, stem, std::move(*geometry)))
            return Error(fmt::format("world {} MPOB {} model {}: conflicting selected geometry", world, i, stem));
        out.instances[i] = stem;
        out.collision_flags[i] = segment ? segment->attribute16 : 0;
    }

    if (const Json* ropes = metadata.find("ropes"); ropes && ropes->is_array()) {
        for (std::uint32_t j = 0; j < ropes->as_array().size(); ++j) {
            const std::optional<std::string_view> model = string_member(ropes->as_array()[j], "static_model");
            if (!model || model->empty()) continue;
            const std::string stem = kelva_assets::source::file_stem(*model);
            if (stem.empty()) {
                out.transient_unsupported[j] = fmt::format("world {} rope {}: empty terminal model name {}", world, j, t::quoted(*model));
                continue;
            }
            auto geometry = select_collision_geometry(*model, stem, registry, archive);
            if (!geometry) {
                out.transient_unsupported[j] = fmt::format("world {} rope {}: {}", world, j, geometry.error().chained());
                continue;
            }
            if (!enter_geometry(out, stem, std::move(*geometry)))
                return Error(fmt::format("world {} rope {} model {}: conflicting selected geometry", world, j, stem));
            out.transients[j] = stem;
        }
    }
    KELVA_TRY(check_actor_models(out));
    return out;
}

}  // namespace kelva_assets::player_export
