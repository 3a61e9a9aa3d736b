#include "formats/import/kvx/kvx_metadata.hpp"

#include <algorithm>
#include <bit>

#include "base/bytes.hpp"
#include "base/json_record.hpp"
#include "formats/import/kvx/kvx_script_header.hpp"
#include "formats/import/kvx/kvx_script_json.hpp"

namespace olvex::import::kvx::metadata {

using kelva_base::fits;
using kelva_base::load_i16le;
using kelva_base::load_i32le;
using kelva_base::load_u16le;
using kelva_base::load_u32le;
namespace sp = script_program;
namespace json = kelva_base::json;

namespace {


template <class T, std::size_t N>
Json int_array(const std::array<T, N>& values) {
    Json out = Json::array();
    for (T v : values) out.push(Json(static_cast<std::int64_t>(v)));
    return out;
}

Json float_array(const std::array<float, 3>& v) {
    Json out = Json::array();
    for (float f : v) out.push(Json(f));
    return out;
}

Json position_of(std::int32_t x, std::int32_t y, std::uint32_t z24) {
    return float_array(scene_position(x, y, (z24 & 0xFFFFFFu) << 8));
}

// A signed or unsigned bit range lo..hi of a command word.
std::int64_t bits(std::uint32_t word, unsigned lo, unsigned hi, bool is_signed) {
    const unsigned width = hi - lo + 1;
    const std::uint32_t v = (word >> lo) & ((1u << width) - 1);
    if (is_signed && (v >> (width - 1)) != 0) return std::int64_t(v) - (std::int64_t(1) << width);
    return v;
}

}  // namespace

std::array<float, 3> scene_position(std::int64_t x, std::int64_t y, std::uint32_t z_times_256) {
    const float s = std::bit_cast<float>(0x394CCCCDu);
    // In double, exact for every map coordinate, so that 0 gives -0.0 as in the game.
    const float px = static_cast<float>(-256.0 * static_cast<double>(x)) * s;
    const float py = static_cast<float>(-256.0 * static_cast<double>(y)) * s;
    const float diff = 16777215.0f - static_cast<float>(z_times_256);
    const float pz = diff * -s;
    return {px, py, pz};
}

Json section_objects(std::span<const KvxSectionHeader> sections) {
    Json out = Json::array();
    for (const KvxSectionHeader& h : sections) {
        Json o = Json::object();
        o.set("tag", utf8_lossy(Bytes(h.tag.data(), 4)));
        o.set("data_length", Json(h.data_length));
        o.set("record_count", h.record_count ? Json(*h.record_count) : Json(nullptr));
        out.push(std::move(o));
    }
    return out;
}

Json instruction_objects(std::span<const KvxInstructionLine> lines) {
    Json out = Json::array();
    for (const KvxInstructionLine& l : lines) {
        Json o = Json::object();
        o.set("offset", Json(static_cast<std::uint64_t>(l.offset)));
        o.set("index", Json(l.depth));
        o.set("text", l.text);
        out.push(std::move(o));
    }
    return out;
}

Json instance_object(const KvxScriptInstance& instance) {
    Json o = instance.base.is_object() ? instance.base : Json::object();
    o.set("name", instance.name);
    o.set("header_index", Json(instance.header_index));
    o.set("instances", Json(static_cast<std::uint32_t>(instance.instances)));
    Json rows = Json::array();
    for (const auto& row : instance.instance_variables) {
        Json values = Json::array();
        for (std::int32_t v : row) values.push(Json(static_cast<std::int64_t>(v)));
        rows.push(std::move(values));
    }
    o.set("instance_variables", std::move(rows));
    o.set("instructions", instruction_objects(instance.lines));
    return o;
}

Json script_header_json(const script::MapScript& s) {
    Json o = Json::object();
    o.set("script_length", Json(static_cast<std::int64_t>(s.script_length)));
    o.set("script_data_offset", Json(static_cast<std::int64_t>(s.code_offset)));
    o.set("script_pc", Json(static_cast<std::int64_t>(s.script_pc)));
    o.set("num_variables", Json(static_cast<std::int64_t>(s.num_variables)));
    Json vars = Json::array();
    for (std::int32_t v : s.variables) vars.push(Json(static_cast<std::int64_t>(v)));
    o.set("variables", std::move(vars));
    o.set("num_strings", Json(static_cast<std::int64_t>(s.num_strings)));
    Json strings = Json::array();
    for (const auto& text : s.strings) strings.push(text);
    o.set("strings", std::move(strings));
    return o;
}

Json serialize_object_ref(const sp::Object& object) { return json::to_value(object); }
Json serialize_place(const sp::Place& place) { return json::to_value(place); }
Json serialize_script_value(const sp::Value& value) { return json::to_value(value); }
Json serialize_call(const sp::Call& call) { return json::to_value(call); }
Json serialize_formula(const sp::Formula& formula) { return json::to_value(formula); }
Json serialize_condition(const sp::Condition& condition) { return json::to_value(condition); }
Json serialize_operation(const sp::Operation& operation) { return json::to_value(operation); }
Json serialize_step(const sp::Step& step) { return json::to_value(step); }
Json serialize_steps(const sp::Steps& steps) { return json::to_value(steps); }

Json animation_command(std::uint32_t w) {
    static constexpr const char* names[] = {
        "ShowFrame",      "EndAnimation",    "GoToPrevious", "GoToFuture",   "PlaySound",       "BreakPoint",
        "SetRotationXYZ", "SetRotationAxis", "SetPositionXYZ", "SetPositionAxis", "ChangeAnimGroup", "Rumble",
        "DelayCounter",   "ConditionalDelay", "LoopControl", "Transition"};
    const std::uint32_t opcode = w & 0xF;
    Json o = Json::object();
    o.set("opcode", Json(opcode));
    o.set("name", names[opcode]);
    auto field = [&](const char* key, unsigned lo, unsigned hi, bool is_signed) {
        o.set(key, Json(bits(w, lo, hi, is_signed)));
    };
    switch (opcode) {
        case 0: field("frame_reference", 4, 23, false); break;
        case 4:
            field("sound_param", 4, 13, true);
            field("volume_shift", 14, 23, true);
            break;
        case 6:
        case 8:
            field("x", 4, 9, true);
            field("y", 10, 15, true);
            field("z", 16, 21, true);
            break;
        case 7:
        case 9:
            field("axis", 4, 5, false);
            field("value", 6, 23, true);
            break;
        case 10:
            field("target_group", 4, 13, true);
            field("target_frame", 14, 23, true);
            break;
        case 15:
            field("trigger_mask", 4, 9, true);
            field("start_frame", 10, 16, true);
            field("target_group", 17, 23, true);
            break;
        default: field("value", 4, 23, true); break;
    }
    return o;
}

Json raex_object(const RaexRecord& r) {
    static constexpr const char* keys[] = {"grip0",      "grip1",      "scabbard0",  "scabbard1", "unknown_08",
                                           "texture_id", "v_vertex",   "v_size",     "taunt_id",  "unknown_12",
                                           "unknown_14", "unknown_16", "range_min",  "range_ideal", "range_max"};
    const auto values = r.values();
    Json o = Json::object();
    for (std::size_t i = 0; i < 15; ++i) o.set(keys[i], Json(static_cast<std::int64_t>(values[i])));
    return o;
}

Json collision_volume_object(const RavcRecord& r) {
    Json o = Json::object();
    o.set("radius", Json(r.radius));
    o.set("vertex", Json(static_cast<std::uint32_t>(r.vertex)));
    o.set("offset_x", Json(static_cast<std::int64_t>(r.offset_x)));
    o.set("offset_y", Json(static_cast<std::int64_t>(r.offset_y)));
    o.set("offset_z", Json(static_cast<std::int64_t>(r.offset_z)));
    return o;
}

namespace {

void add_mpso(SectionArrays& a, const std::vector<MpsoRecord>& records) {
    for (const MpsoRecord& r : records) {
        Json o = Json::object();
        o.set("id", Json(r.id));
        o.set("model_name", name_text(r.model_name));
        o.set("pos_x", Json(static_cast<std::int64_t>(r.pos_x)));
        o.set("pos_y", Json(static_cast<std::int64_t>(r.pos_y)));
        o.set("pos_z", Json(r.pos_z));
        o.set("position", position_of(r.pos_x, r.pos_y, r.pos_z));
        o.set("rotation_matrix", int_array(r.rotation_matrix));
        o.set("trailing", int_array(r.trailing));
        a.mps_placements.push(std::move(o));
    }
}

void add_mpob(SectionArrays& a, const std::vector<MpobRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MpobRecord& r = records[i];
        Json o = Json::object();
        o.set("index", Json(static_cast<std::uint64_t>(i)));
        o.set("id", Json(r.id));
        o.set("object_type", Json(static_cast<std::uint32_t>(r.object_type)));
        o.set("is_active", Json(static_cast<std::uint32_t>(r.is_active)));
        o.set("is_static", Json(static_cast<std::uint32_t>(r.is_static)));
        o.set("script_name", name_text(r.script_name));
        o.set("model_name", name_text(r.model_name));
        o.set("texture_id", Json(static_cast<std::uint32_t>(r.texture_id)));
        o.set("image_id", Json(static_cast<std::uint32_t>(r.image_id)));
        o.set("position", position_of(r.pos_x, r.pos_y, r.pos_z));
        o.set("angle_x", Json(r.angle_x));
        o.set("angle_y", Json(r.angle_y));
        o.set("angle_z", Json(r.angle_z));
        o.set("intensity", Json(static_cast<std::int64_t>(r.intensity)));
        o.set("radius", Json(static_cast<std::int64_t>(r.radius)));
        o.set("model_id", Json(static_cast<std::int64_t>(r.model_id)));
        o.set("world_id", Json(static_cast<std::int64_t>(r.world_id)));
        o.set("red", Json(static_cast<std::int64_t>(r.red)));
        o.set("green", Json(static_cast<std::int64_t>(r.green)));
        o.set("blue", Json(static_cast<std::int64_t>(r.blue)));
        a.mpob_objects.push(std::move(o));
    }
}

void add_mpsl(SectionArrays& a, const std::vector<MpslRecord>& records) {
    for (const MpslRecord& r : records) {
        Json o = Json::object();
        o.set("link", Json(r.link));
        o.set("world_id", Json(r.world_id));
        o.set("engine_position", int_array(r.engine_position));
        o.set("radius", Json(static_cast<std::int64_t>(r.radius)));
        o.set("field_16", Json(static_cast<std::int64_t>(r.field_16)));
        o.set("rgb", int_array(r.rgb));
        o.set("field_1e", Json(static_cast<std::uint32_t>(r.field_1e)));
        o.set("active", Json(static_cast<std::uint32_t>(r.active)));
        o.set("field_20", int_array(r.field_20));
        o.set("field_26", int_array(r.field_26));
        a.lights.push(std::move(o));
    }
}

void add_mprp(SectionArrays& a, const std::vector<MprpRecord>& records) {
    for (const MprpRecord& r : records) {
        Json o = Json::object();
        o.set("id", Json(r.id));
        o.set("unknown0", Json(static_cast<std::uint32_t>(r.unknown0)));
        o.set("position", position_of(r.pos_x, r.pos_y, r.pos_z));
        o.set("angle_y", Json(static_cast<std::int64_t>(r.angle_y)));
        o.set("rope_type", Json(static_cast<std::int64_t>(r.rope_type)));
        o.set("swing", Json(static_cast<std::int64_t>(r.swing)));
        o.set("speed", Json(static_cast<std::int64_t>(r.speed)));
        o.set("length", Json(static_cast<std::int64_t>(r.length)));
        o.set("static_model", r.static_model);
        o.set("rope_model", r.rope_model);
        o.set("unknown1", int_array(r.unknown1));
        a.ropes.push(std::move(o));
    }
}

void add_ralc(SectionArrays& a, Bytes p) {
    for (std::size_t at = 0; fits(p, at, 12); at += 12) {
        Json o = Json::object();
        o.set("offset_x", Json(static_cast<std::int64_t>(load_i32le(p.data() + at))));
        o.set("offset_y", Json(static_cast<std::int64_t>(load_i32le(p.data() + at + 4))));
        o.set("offset_z", Json(static_cast<std::int64_t>(load_i32le(p.data() + at + 8))));
        a.ralc_locations.push(std::move(o));
    }
}

void add_mpsf(SectionArrays& a, Bytes p) {
    if (p.size() < 4) return;
    const std::uint32_t n = load_u32le(p.data());
    std::size_t at = 4;
    for (std::uint32_t i = 0; i < n && fits(p, at, 24); ++i, at += 24) {
        const std::uint8_t* r = p.data() + at;
        const std::uint16_t t = load_u16le(r + 20);
        Json o = Json::object();
        o.set("id", Json(load_u32le(r)));
        o.set("texture_id", Json(static_cast<std::uint32_t>(t / 128)));
        o.set("image_id", Json(static_cast<std::uint32_t>(t % 128)));
        o.set("position", position_of(load_i24le(r + 8), load_i24le(r + 12), load_u24le(r + 16)));
        a.flat_sprites.push(std::move(o));
    }
}

void add_mpmk(SectionArrays& a, Bytes p) {
    if (p.size() < 4) return;
    const std::uint64_t n = load_u32le(p.data());
    if (p.size() < 4 + 13 * n) return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* r = p.data() + 4 + 12 * i;
        const std::int32_t x = load_i24le(r), y = load_i24le(r + 4), z = load_i24le(r + 8);
        Json o = Json::object();
        o.set("position", float_array(scene_position(x, y, load_u24le(r + 8) << 8)));
        o.set("map_position", int_array(std::array<std::int32_t, 3>{x, y, z}));
        o.set("reserved", Json(static_cast<std::uint32_t>(p[4 + 12 * n + i])));
        a.markers.push(std::move(o));
    }
}

void add_mpsz(SectionArrays& a, Bytes p) {
    for (std::size_t i = 0; fits(p, 49 * i, 49); ++i) {
        const std::size_t at = 49 * i;
        auto triple = [&](std::size_t off) {
            const std::uint8_t* v = p.data() + at + off;
            return int_array(std::array<std::int32_t, 3>{load_i32le(v), load_i32le(v + 4), load_i32le(v + 8)});
        };
        Json o = Json::object();
        o.set("index", Json(static_cast<std::uint64_t>(i)));
        o.set("flags", Json(static_cast<std::uint32_t>(p[at])));
        o.set("total_extent", triple(1));
        o.set("center_offset", triple(13));
        o.set("pos_extent", triple(25));
        o.set("neg_extent", triple(37));
        a.mpsz_entries.push(std::move(o));
    }
}

void add_wdnm(SectionArrays& a, Bytes p) {
    if (p.size() < 4) return;
    const std::uint32_t maps = load_u32le(p.data());
    std::size_t at = 4;
    for (std::uint32_t m = 0; m < maps && fits(p, at, 28); ++m) {
        const std::uint8_t* h = p.data() + at;
        const std::uint32_t map_length = load_u32le(h);
        const std::uint32_t node_count = load_u32le(h + 4);
        Json o = Json::object();
        o.set("map_length", Json(map_length));
        o.set("node_count", Json(node_count));
        o.set("node_count_dup", Json(load_u32le(h + 8)));
        o.set("position", position_of(load_i24le(h + 12), load_i24le(h + 16), load_u24le(h + 20)));
        o.set("radius", Json(load_u32le(h + 24)));
        Json nodes = Json::array();
        std::size_t b = at + 28;
        for (std::uint32_t n = 0; n < node_count && fits(p, b, 12); ++n) {
            const std::uint8_t* r = p.data() + b;
            const std::uint32_t node_length = load_u32le(r);
            const std::uint8_t routes = r[11];
            Json node = Json::object();
            node.set("node_length", Json(node_length));
            node.set("node_pos_x", Json(static_cast<std::uint32_t>(load_u16le(r + 4))));
            node.set("node_pos_y", Json(static_cast<std::int64_t>(load_i16le(r + 6))));
            node.set("node_pos_z", Json(static_cast<std::uint32_t>(load_u16le(r + 8))));
            node.set("reserved", Json(static_cast<std::uint32_t>(r[10])));
            node.set("route_count", Json(static_cast<std::uint32_t>(routes)));
            Json list = Json::array();
            std::size_t e = b + 12;
            for (std::uint8_t i = 0; i < routes && fits(p, e, 4); ++i, e += 4) {
                Json route = Json::object();
                route.set("target_node_id", Json(static_cast<std::uint32_t>(load_u16le(p.data() + e))));
                route.set("cost", Json(static_cast<std::uint32_t>(load_u16le(p.data() + e + 2))));
                list.push(std::move(route));
            }
            node.set("routes", std::move(list));
            nodes.push(std::move(node));
            const std::uint64_t declared = std::uint64_t(b) + node_length;
            b = (node_length > 11 && declared <= p.size() && declared > e) ? static_cast<std::size_t>(declared) : e;
        }
        o.set("walk_nodes", std::move(nodes));
        a.walk_node_maps.push(std::move(o));
        const std::uint64_t declared = std::uint64_t(at) + map_length;
        at = (map_length > 27 && declared <= p.size() && declared > b) ? static_cast<std::size_t>(declared) : b;
    }
}

}  // namespace

SectionArrays section_arrays(const KvxMap& map) {
    SectionArrays a;
    for (const KvxSection& s : map.sections) {
        switch (s.kind) {
            case SectionKind::Mpso: add_mpso(a, *s.records_as<MpsoRecord>()); break;
            case SectionKind::Mpob: add_mpob(a, *s.records_as<MpobRecord>()); break;
            case SectionKind::Mpsl: add_mpsl(a, *s.records_as<MpslRecord>()); break;
            case SectionKind::Mprp: add_mprp(a, *s.records_as<MprpRecord>()); break;
            case SectionKind::Ravc:
                for (const RavcRecord& r : *s.records_as<RavcRecord>()) a.collision_volumes.push(collision_volume_object(r));
                break;
            case SectionKind::Flat:
                for (const FlatAttribute& f : *s.records_as<FlatAttribute>()) {
                    Json o = Json::object();
                    o.set("archive_id", Json(static_cast<std::uint32_t>(f.archive_id)));
                    o.set("image_id", Json(static_cast<std::uint32_t>(f.image_id)));
                    o.set("flags", Json(static_cast<std::uint32_t>(f.flags)));
                    o.set("alpha_byte", Json(static_cast<std::uint32_t>(f.alpha_byte)));
                    a.flat_texture_attributes.push(std::move(o));
                }
                break;
            case SectionKind::Ralc: add_ralc(a, s.payload); break;
            case SectionKind::Mpsf: add_mpsf(a, s.payload); break;
            case SectionKind::Mpmk: add_mpmk(a, s.payload); break;
            case SectionKind::Mpsz: add_mpsz(a, s.payload); break;
            case SectionKind::Wdnm: add_wdnm(a, s.payload); break;
            default: break;
        }
    }
    return a;
}

namespace {

const char* anim_type_name(std::uint8_t t) {
    switch (t) {
        case 0: return "interruptible";
        case 1: return "must_complete";
        case 2: return "no_panic_revert";
        default: return "unknown";
    }
}

// What is left of the limits while the actors are built.
struct Budget {
    std::size_t commands, groups, name_bytes, entries, path_bytes, volumes;
};

Json animation_groups(Bytes ragr, std::int32_t offset, Budget& budget) {
    Json groups = Json::array();
    std::size_t q = static_cast<std::size_t>(offset);
    while (fits(ragr, q, 2)) {
        const std::uint16_t length = load_u16le(ragr.data() + q);
        if (length < 8 || !fits(ragr, q, std::size_t(length) + 2)) break;
        const std::uint16_t count = load_u16le(ragr.data() + q + 8);
        if (!fits(ragr, q + 10, 3 * std::size_t(count))) break;
        if (count > budget.commands || budget.groups == 0) break;
        budget.commands -= count;
        --budget.groups;
        const std::uint8_t* g = ragr.data() + q;
        Json o = Json::object();
        o.set("group_index", Json(static_cast<std::uint32_t>(load_u16le(g + 2))));
        o.set("anim_id", Json(static_cast<std::uint32_t>(load_u16le(g + 4))));
        o.set("anim_type", Json(static_cast<std::uint32_t>(g[6])));
        o.set("anim_type_name", anim_type_name(g[6]));
        o.set("frame_count", Json(static_cast<std::uint32_t>(count)));
        Json commands = Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* c = g + 10 + 3 * i;
            commands.push(animation_command(std::uint32_t(load_u16le(c)) | (std::uint32_t(c[2]) << 16)));
        }
        o.set("commands", std::move(commands));
        groups.push(std::move(o));
        q += std::size_t(length) + 2;
    }
    return groups;
}

Json raan_entries(Bytes raan, std::int32_t count, std::int32_t offset, Budget& budget) {
    Json entries = Json::array();
    std::size_t q = static_cast<std::size_t>(std::max(offset, 0));
    for (std::int32_t i = 0; i < count && q < raan.size() && raan.size() - q > 6; ++i) {
        const auto* begin = raan.data() + q + 6;
        const auto* end = raan.data() + raan.size();
        const auto* nul = std::find(begin, end, std::uint8_t(0));
        if (nul == end) break;
        const auto path_length = static_cast<std::size_t>(nul - begin);
        if (budget.entries == 0 || path_length > budget.path_bytes) break;
        --budget.entries;
        budget.path_bytes -= path_length;
        Json o = Json::object();
        o.set("frame_count", Json(static_cast<std::uint32_t>(raan[q + 4])));
        o.set("model_type", Json(static_cast<std::uint32_t>(raan[q + 5])));
        o.set("file_path", utf8_lossy(Bytes(begin, nul)));
        entries.push(std::move(o));
        q = static_cast<std::size_t>(nul - raan.data()) + 1;
    }
    return entries;
}

Json actor_object(const KvxMap& map, Bytes rahd, std::size_t k, const ScriptDefinitions* defs, Budget& budget) {
    const std::size_t rec = script::rahd_record_offset(k);
    const Bytes r = rahd.subspan(rec, script::kRahdRecordSize);
    auto field = [&](std::size_t at) { return load_i32le(r.data() + at); };
    Json o = Json::object();
    o.set("index", Json(static_cast<std::uint64_t>(k)));
    o.set("script_name", name_text(r.subspan(4, 9)));
    const std::int32_t ravc_offset = field(157), ravc_count = field(161);
    o.set("ravc_offset", Json(static_cast<std::int64_t>(ravc_offset)));
    o.set("ravc_count", Json(static_cast<std::int64_t>(ravc_count)));

    if (const KvxSection* ravc = map.first(SectionKind::Ravc)) {
        const auto& volumes = *ravc->records_as<RavcRecord>();
        if (ravc_offset >= 0 && ravc_count >= 0 && ravc_offset % 9 == 0 &&
            std::int64_t(ravc_offset / 9) + ravc_count <= std::int64_t(volumes.size()) &&
            std::size_t(ravc_count) <= budget.volumes) {
            budget.volumes -= std::size_t(ravc_count);
            Json list = Json::array();
            for (std::int32_t i = 0; i < ravc_count; ++i)
                list.push(collision_volume_object(volumes[std::size_t(ravc_offset / 9 + i)]));
            o.set("collision_volumes", std::move(list));
        }
    }

    const std::int32_t raan_count = field(33), prefix = field(45), c133 = field(133);
    o.set("anim_control_prefix", Json(static_cast<std::int64_t>(prefix)));
    const char* load_path = raan_count == 0                                    ? "none"
                            : (raan_count == 1 && prefix == -1 && c133 < 2) ? "static"
                                                                               : "animation_table";
    o.set("model_load_path", load_path);

    if (const KvxSection* ragr = map.first(SectionKind::Ragr); ragr && field(49) >= 0) {
        Json groups = animation_groups(ragr->payload, field(49), budget);
        if (!groups.as_array().empty()) o.set("animation_groups", std::move(groups));
    }
    if (const KvxSection* raex = map.first(SectionKind::Raex)) {
        const auto& records = *raex->records_as<RaexRecord>();
        if (k < records.size()) o.set("raex", raex_object(records[k]));
    }
    if (const KvxSection* raat = map.first(SectionKind::Raat);
        raat && k < (SIZE_MAX - 255) / 256 && raat->payload.size() > 256 * k + 255) {
        Json attributes = Json::object();
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint8_t v = raat->payload[256 * k + i];
            if (v == 0) continue;
            std::string key = "attr_" + std::to_string(i);
            if (defs && i < defs->attributes.size() && !defs->attributes[i].empty()) key = defs->attributes[i];
            attributes.set(key, Json(static_cast<std::uint32_t>(v)));
        }
        if (!attributes.as_object().empty()) o.set("attributes", std::move(attributes));
    }
    if (const KvxSection* raan = map.first(SectionKind::Raan); raan && raan_count > 0) {
        Json entries = raan_entries(raan->payload, raan_count, field(41), budget);
        if (!entries.as_array().empty()) o.set("raan_entries", std::move(entries));
    }
    if (defs) {
        auto hook = script::decode_native_hook(map, k, *defs);
        if (!hook.ok()) {
            o.set("native_hook_error", hook.error().message());
        } else if (hook->has_value()) {
            o.set("native_hook", serialize_call(**hook));
        }
    } else if (field(93) != 0) {
        o.set("native_hook_offset", Json(static_cast<std::int64_t>(field(93))));
    }
    if (const KvxSection* ranm = map.first(SectionKind::Ranm)) {
        const Bytes names = ranm->payload;
        const std::size_t at = static_cast<std::size_t>(std::max(field(25), 0));
        if (at < names.size()) {
            // Every byte looked at counts against the limit, found name or not: a name
            // that would not fit is never searched to its end.
            const auto* begin = names.data() + at;
            const auto* end = begin + std::min(names.size() - at, budget.name_bytes);
            const auto* nul = std::find(begin, end, std::uint8_t(0));
            budget.name_bytes -= static_cast<std::size_t>(nul - begin) + (nul != end ? 1 : 0);
            if (nul != end && nul != begin) o.set("ranm_name", utf8_lossy(Bytes(begin, nul)));
        }
    }
    const std::pair<const char*, std::size_t> bounds[] = {
        {"mpsz_bounds_primary", 137}, {"mpsz_bounds_0", 141}, {"mpsz_bounds_1", 145}};
    for (const auto& [key, at] : bounds) {
        if (field(at) >= 0) o.set(key, Json(static_cast<std::int64_t>(field(at))));
    }
    return o;
}

}  // namespace

Json build_map_metadata(const KvxMap& map, const ScriptDefinitions* definitions) {
    return build_map_metadata(map, definitions, MetadataLimits{});
}

Json build_map_metadata(const KvxMap& map, const ScriptDefinitions* definitions, const MetadataLimits& limits) {
    Budget budget{limits.animation_commands, limits.animation_groups, limits.ranm_name_bytes,
                  limits.raan_entries,        limits.raan_path_bytes,  limits.collision_volumes};
    Json actors = Json::array();
    if (const KvxSection* rahd = map.script_header(); rahd && rahd->payload.size() >= 8) {
        const Bytes p = rahd->payload;
        const std::uint32_t count = load_u32le(p.data());
        for (std::size_t k = 0; k < count && fits(p, script::rahd_record_offset(k), script::kRahdRecordSize); ++k) {
            if (name_text(p.subspan(script::rahd_record_offset(k) + 4, 9)).empty()) continue;
            actors.push(actor_object(map, p, k, definitions, budget));
        }
    }
    SectionArrays arrays = section_arrays(map);

    std::vector<KvxSectionHeader> headers;
    headers.reserve(map.sections.size());
    for (const KvxSection& s : map.sections) headers.push_back(s.header);

    Json scripts = Json::array();
    auto listing = script::collect_map_scripts(
        map.payload_of(SectionKind::Raw), map.payload_of(SectionKind::Rasc), map.payload_of(SectionKind::Rast),
        map.payload_of(SectionKind::Rasb), map.payload_of(SectionKind::Rava), definitions, limits.scripts);
    for (script::MapScript& s : listing) {
        KvxScriptInstance instance;
        instance.name = s.name;
        instance.header_index = s.index;
        instance.instances = s.instances;
        instance.instance_variables = std::move(s.instance_variables);
        instance.lines = std::move(s.lines);
        instance.base = script_header_json(s);
        scripts.push(instance_object(instance));
    }

    Json raex_records = Json::array();
    if (const KvxSection* raex = map.first(SectionKind::Raex)) {
        for (const RaexRecord& r : *raex->records_as<RaexRecord>()) raex_records.push(raex_object(r));
    }

    Json doc = Json::object();
    doc.set("actors", std::move(actors));
    doc.set("collision_volumes", std::move(arrays.collision_volumes));
    doc.set("flat_sprites", std::move(arrays.flat_sprites));
    doc.set("flat_texture_attributes", std::move(arrays.flat_texture_attributes));
    doc.set("lights", std::move(arrays.lights));
    doc.set("markers", std::move(arrays.markers));
    doc.set("mpob_objects", std::move(arrays.mpob_objects));
    doc.set("mps_placements", std::move(arrays.mps_placements));
    doc.set("mpsz_entries", std::move(arrays.mpsz_entries));
    doc.set("raex_records", std::move(raex_records));
    doc.set("ralc_locations", std::move(arrays.ralc_locations));
    doc.set("ropes", std::move(arrays.ropes));
    doc.set("scripts", std::move(scripts));
    doc.set("sections", section_objects(headers));
    doc.set("walk_node_maps", std::move(arrays.walk_node_maps));
    kelva_base::json::sort_members(doc);
    return doc;
}

}  // namespace olvex::import::kvx::metadata

namespace olvex::import::kvx {

metadata::Json kvx_metadata(const KvxMap& map, const metadata::ScriptDefinitions* definitions) {
    return metadata::build_map_metadata(map, definitions);
}

std::vector<script::MapScript> kvx_script_listing(const KvxMap& map, const metadata::ScriptDefinitions* definitions) {
    return script::collect_map_scripts(map.payload_of(SectionKind::Raw), map.payload_of(SectionKind::Rasc),
                                       map.payload_of(SectionKind::Rast), map.payload_of(SectionKind::Rasb),
                                       map.payload_of(SectionKind::Rava), definitions);
}

}  // namespace olvex::import::kvx
