#include "assets/animation/lookups.hpp"

#include <fmt/format.h>

#include <limits>

#include "assets/source/original_source.hpp"
#include "formats/import/ini_text.hpp"

namespace kelva_assets::animation {

namespace json = kelva_base::json;
using kelva_base::Error;

namespace {

const json::Value* member(const json::Value& v, std::string_view key) { return v.is_object() ? v.find(key) : nullptr; }

// An integer of the document that fits i64 (floats and larger integers do not).
std::optional<std::int64_t> as_i64(const json::Value* v) {
    if (!v || !v->is_number()) return std::nullopt;
    const auto& n = v->as_number();
    if (n.kind == json::Number::Kind::I64) return n.i;
    if (n.kind == json::Number::Kind::U64 && n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(n.u);
    return std::nullopt;
}

std::optional<std::uint64_t> as_u64(const json::Value* v) {
    if (!v || !v->is_number()) return std::nullopt;
    const auto& n = v->as_number();
    if (n.kind == json::Number::Kind::U64) return n.u;
    if (n.kind == json::Number::Kind::I64 && n.i >= 0) return static_cast<std::uint64_t>(n.i);
    return std::nullopt;
}

kelva_base::Result<ModelFrame> frame_of_model(const Animations& a, std::string_view c, std::string model, std::uint64_t f) {
    const auto it = a.models.find(model);
    if (it == a.models.end()) return Error(fmt::format("{}: model {} unavailable", c, model));
    if (f >= it->second.positions.size()) return Error(fmt::format("{}: model {} has no frame {}", c, model, f));
    return ModelFrame{std::move(model), f};
}

}  // namespace

kelva_base::Result<const json::Value*> metadata_actor(const Animations& a, std::string_view script_name) {
    const json::Value* actors = member(a.metadata, "actors");
    if (!actors || !actors->is_array())
        return Error(fmt::format("world {} actor {}: actor table absent", a.world, script_name));
    for (const auto& actor : actors->as_array()) {
        const json::Value* name = member(actor, "script_name");
        if (name && name->is_string() && olvex::import::ini_text::equals_ascii_nocase(name->as_string(), script_name))
            return &actor;
    }
    return Error(fmt::format("world {} actor {}: absent", a.world, script_name));
}

kelva_base::Result<ModelFrame> metadata_raan_entry(const Animations& a, std::string_view script_name,
                                                   std::uint32_t frame_reference) {
    const std::string c = fmt::format("world {} actor {} frame reference {}", a.world, script_name, frame_reference);
    auto actor = metadata_actor(a, script_name);
    if (!actor) return std::move(actor).error().context(c);
    const json::Value* entries = member(**actor, "raan_entries");
    if (!entries || !entries->is_array()) return Error(fmt::format("{}: RAAN entries absent", c));
    std::uint64_t f = frame_reference;
    for (const auto& entry : entries->as_array()) {
        const auto count = as_u64(member(entry, "frame_count"));
        if (!count) return Error(fmt::format("{}: RAAN frame count absent", c));
        if (f >= *count) {
            f -= *count;
            continue;
        }
        const json::Value* path = member(entry, "file_path");
        if (!path || !path->is_string()) return Error(fmt::format("{}: RAAN model path absent", c));
        return frame_of_model(a, c, source::file_stem(path->as_string()), f);
    }
    return Error(fmt::format("{}: outside RAAN frame table", c));
}

kelva_base::Result<ModelFrame> metadata_mpob_object(const Animations& a, std::uint64_t placement,
                                                    std::uint32_t frame_reference) {
    const std::string c = fmt::format("world {} MPOB {} frame reference {}", a.world, placement, frame_reference);
    const json::Value* objects = member(a.metadata, "mpob_objects");
    if (!objects || !objects->is_array() || objects->as_array().size() <= placement)
        return Error(fmt::format("{}: placement absent; re-export the world", c));
    const json::Value& object = objects->as_array()[placement];
    const json::Value* name = member(object, "script_name");
    if (!name || !name->is_string()) return Error(fmt::format("{}: actor name absent", c));
    KELVA_TRY_ASSIGN(const json::Value* actor, metadata_actor(a, name->as_string()));
    const json::Value* entries = member(*actor, "raan_entries");
    if (entries && entries->is_array() && !entries->as_array().empty()) {
        auto found = metadata_raan_entry(a, name->as_string(), frame_reference);
        if (!found) return std::move(found).error().context(c);
        return found;
    }
    // The placement supplies its own frames.
    if (as_i64(member(object, "object_type")) != std::optional<std::int64_t>{1})
        return Error(fmt::format("{}: separate object frame source unsupported", c));
    const auto count = as_u64(member(object, "is_static"));
    if (!count) return Error(fmt::format("{}: placed frame count absent", c));
    if (*count >= 256) return Error(fmt::format("{}: invalid placed frame count {}", c, *count));
    if (*count == 1) return Error(fmt::format("{}: static placement has no animation frame table", c));
    if (frame_reference >= *count) return Error(fmt::format("{}: outside placed frame table", c));
    const json::Value* model = member(object, "model_name");
    if (!model || !model->is_string() || model->as_string().empty())
        return Error(fmt::format("{}: placed model absent", c));
    return frame_of_model(a, c, source::file_stem(model->as_string()), frame_reference);
}

kelva_base::Result<RaexValues> metadata_raex(const Animations& a, std::string_view script_name) {
    KELVA_TRY_ASSIGN(const json::Value* actor, metadata_actor(a, script_name));
    const json::Value* raex = member(*actor, "raex");
    if (!raex || raex->is_null()) return RaexValues{};
    std::int64_t values[2] = {};
    const char* keys[2] = {"v_vertex", "v_size"};
    for (int i = 0; i < 2; ++i) {
        const auto v = as_i64(member(*raex, keys[i]));
        if (!v)
            return Error(fmt::format("world {} actor {}: RAEX {} missing or not an integer", a.world, script_name, keys[i]));
        if (*v < -32768 || *v > 32767)
            return Error(fmt::format("world {} actor {}: RAEX {} {} outside signed 16-bit range", a.world, script_name,
                                     keys[i], *v));
        values[i] = *v;
    }
    return RaexValues{static_cast<std::int16_t>(values[0]), static_cast<std::int32_t>(values[1] * 256)};
}

kelva_base::Result<std::optional<std::uint8_t>> anim_control_prefix(const Animations& a, std::string_view script_name) {
    KELVA_TRY_ASSIGN(const json::Value* actor, metadata_actor(a, script_name));
    const auto v = as_i64(member(*actor, "anim_control_prefix"));
    if (!v) return std::optional<std::uint8_t>{};
    return std::optional<std::uint8_t>{static_cast<std::uint8_t>(static_cast<std::uint64_t>(*v) & 0xFF)};
}

kelva_base::Result<std::optional<std::uint16_t>> raex_texture_id(const json::Value& actor) {
    const json::Value* raex = member(actor, "raex");
    if (!raex || !raex->is_object()) return std::optional<std::uint16_t>{};
    const json::Value* id = raex->find("texture_id");
    if (!id || id->is_null()) return std::optional<std::uint16_t>{};
    const auto v = as_u64(id);
    if (v && *v < 65536) {
        if (*v == 0) return std::optional<std::uint16_t>{};
        return std::optional<std::uint16_t>{static_cast<std::uint16_t>(*v)};
    }
    const json::Value* name = member(actor, "script_name");
    return Error(fmt::format("actor {}: invalid RAEX texture_id {}", name ? json::to_compact(*name) : "null",
                             json::to_compact(*id)));
}

std::string model_file_name(std::string_view model_name, std::optional<std::uint16_t> texture_id) {
    if (!texture_id) return fmt::format("{}.glb", model_name);
    return fmt::format("{}-{}.glb", model_name, *texture_id);
}

}  // namespace kelva_assets::animation
