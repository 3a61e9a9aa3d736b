#include "assets/script/scripts_builder.hpp"

#include <fmt/format.h>

#include <set>

#include "assets/script/combat_export.hpp"
#include "assets/source/install_texts.hpp"
#include "base/utf8.hpp"
#include "formats/import/cht.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"
#include "formats/import/kvx/kvx_script_header.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/menu_ini/system_ini_strict.hpp"
#include "formats/import/qvb.hpp"
#include "formats/import/world_ini.hpp"
#include "vrel/names.hpp"
#include "vrel/validation.hpp"

namespace kelva_assets::script {

namespace json = kelva_base::json;
namespace ini = olvex::import::menu_ini;
namespace kvx = olvex::import::kvx;
using kelva_base::Error;

kelva_base::Result<std::vector<std::pair<kelva_vrel::FunctionId, std::uint16_t>>> resolve_function_entries(
    std::uint32_t world, std::vector<FunctionEntry> entries) {
    std::vector<std::pair<kelva_vrel::FunctionId, std::uint16_t>> out;
    out.reserve(entries.size());
    for (auto& e : entries) {
        const std::uint16_t id = kelva_vrel::function_id_by_name(e.name);
        if (id == kelva_vrel::kNoFunction) return Error(fmt::format("world {} VREL386.DEF: function {} unknown", world, e.name));
        out.emplace_back(kelva_vrel::FunctionId{id}, e.value);
    }
    return out;
}

kelva_base::Result<std::vector<kelva_vrel::ReferenceId>> resolve_reference_names(std::uint32_t world,
                                                                                std::vector<std::string> names) {
    std::vector<kelva_vrel::ReferenceId> out;
    out.reserve(names.size());
    for (auto& name : names) {
        const std::uint8_t id = kelva_vrel::reference_id_by_name(name);
        if (id == kelva_vrel::kNoReference) return Error(fmt::format("world {} VREL386.DEF: reference {} unknown", world, name));
        out.push_back(kelva_vrel::ReferenceId{id});
    }
    return out;
}

kelva_vrel::ActorAttributes actor_attributes_from_names(const std::vector<std::string>& names,
                                                        const std::map<std::string, std::uint8_t>* values) {
    kelva_vrel::ActorAttributes out;
    if (!values) return out;
    for (std::size_t i = 0; i < kelva_vrel::kAttributeCount; ++i) {
        const std::string name = i < names.size() && !names[i].empty() ? names[i] : fmt::format("attr_{}", i);
        const auto it = values->find(name);
        if (it != values->end()) out.bytes[i] = it->second;
    }
    return out;
}

kelva_base::Result<Definition> definition_from_file(std::uint32_t world, const VrelDef& file) {
    std::vector<FunctionEntry> entries;
    for (const auto& f : file.functions)
        entries.push_back({f.name, static_cast<std::uint16_t>(f.parameter_count | (static_cast<unsigned>(f.kind) << 8))});
    KELVA_TRY_ASSIGN(auto functions, resolve_function_entries(world, std::move(entries)));
    Definition out;
    for (const auto& [id, value] : functions)
        out.functions.push_back(kelva_vrel::Function{id, static_cast<std::uint8_t>(value & 0xFF),
                                                     static_cast<kelva_vrel::CallKind>(value >> 8)});
    for (const auto& f : file.flags) out.flags.push_back(kelva_vrel::Flag{f.name, f.type_name, f.initial_value});
    KELVA_TRY_ASSIGN(out.references, resolve_reference_names(world, file.references));
    out.attributes = file.attributes;
    return out;
}

kelva_base::Result<bool> query_neversaydie(const source::OriginalSource& source) {
    const source::SourceEntry* cheat = nullptr;
    for (const auto& e : source.index())
        if (e.name.size() == 12 && olvex::import::ini_text::equals_ascii_nocase(e.name, "SALTMERE.CHT")) {
            cheat = &e;
            break;
        }
    if (!cheat) return false;
    KELVA_TRY_ASSIGN(const auto bytes, source.read(cheat->name));
    auto slots = olvex::import::cht::decode_cht(bytes);
    if (!slots) return slots.error().to_error();
    for (const auto& slot : *slots)
        if (slot.name && *slot.name == "neversaydie") return slot.value != 0;
    return Error("missing neversaydie state");
}

kelva_base::Result<std::vector<std::string>> shell_scripts(const source::OriginalSource& source, std::uint32_t world,
                                                           bool final_version, const std::map<std::string, Actor>& actors) {
    KELVA_TRY_ASSIGN(const std::string text, source::read_original_text(source, "WORLD.INI"));
    const auto worlds = olvex::import::world_ini::parse_world_ini(text);
    const olvex::import::world_ini::WorldIniEntry* found = nullptr;
    for (const auto& e : worlds.entries)
        if (e.id == world) {
            found = &e;
            break;
        }
    if (!found) return Error(fmt::format("world {}: not listed in WORLD.INI", world));
    const std::string& path = found->map;
    const auto cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    if (!kelva_base::valid_utf8(name)) return Error(fmt::format("world {}: invalid map {}", world, path));
    name = olvex::import::ini_text::ascii_upper(name);
    std::vector<std::string> candidates;
    if (!final_version) candidates.push_back("DEBUG");
    candidates.push_back("COMMON");
    candidates.push_back(name);
    std::vector<std::string> out;
    for (auto& c : candidates)
        if (actors.contains(c)) out.push_back(std::move(c));
    return out;
}

namespace {

// "TEXQVB." then one or more digits, optionally after one "+", fitting 16 bits.
std::optional<std::uint16_t> bank_number(std::string_view key) {
    const auto slash = key.rfind('/');
    const std::string last = olvex::import::ini_text::ascii_upper(slash == std::string_view::npos ? key : key.substr(slash + 1));
    constexpr std::string_view prefix = "TEXQVB.";
    if (!last.starts_with(prefix)) return std::nullopt;
    std::string_view digits = std::string_view(last).substr(prefix.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

kelva_base::Result<TextureFrames> texture_frame_counts(const source::OriginalSource& source) {
    std::map<std::uint16_t, std::string> banks;  // the first file of each number
    for (const auto& e : source.index())
        if (const auto n = bank_number(e.name)) banks.emplace(*n, e.name);
    TextureFrames out;
    for (const auto& [number, name] : banks) {
        KELVA_TRY_ASSIGN(const auto bytes, source.read(name));
        auto bank = olvex::import::qvb::parse_qvb(bytes);
        if (!bank) return bank.error().to_error().context(fmt::format("{}: texture frame counts", name));
        auto& counts = out[number];
        for (const auto& image : *bank) counts[image.image_number] = image.frame_count;  // later image wins
    }
    return out;
}

std::vector<Instance> collect_instances(const KvxMap& map) {
    std::vector<Instance> out;
    for (const auto& section : map.sections) {
        const auto* records = section.records_as<kvx::MpobRecord>();
        if (!records) continue;
        for (const auto& r : *records) {
            Instance i;
            i.object_id = r.id;
            i.actor = kvx::name_text(r.script_name);
            i.object_type = r.object_type;
            i.active = r.is_active;
            i.model_name = kvx::name_text(r.model_name);
            i.model_mode = r.is_static;
            i.light_intensity = r.intensity;
            i.light_radius = r.radius;
            i.light_rgb = {r.red, r.green, r.blue};
            i.texture = static_cast<std::int16_t>(r.texture_word);
            i.map_position = {r.pos_x, r.pos_y, static_cast<std::int64_t>(r.pos_z)};
            i.angles = {r.angle_x, r.angle_y, r.angle_z};
            out.push_back(std::move(i));
        }
    }
    return out;
}

std::int32_t times_256(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 8);
}

std::int32_t view_distance(std::int32_t front_plane, std::int32_t back_plane) {
    const auto diff = static_cast<std::int32_t>(static_cast<std::uint32_t>(back_plane) - static_cast<std::uint32_t>(front_plane));
    const std::int32_t scaled = times_256(diff);
    // |INT32_MIN| wraps to itself.
    const auto magnitude = static_cast<std::int32_t>(scaled < 0 ? 0u - static_cast<std::uint32_t>(scaled)
                                                                : static_cast<std::uint32_t>(scaled));
    return magnitude >> 8;
}

namespace {

const json::Value* find_actor_metadata(const json::Value& metadata, std::string_view script_name) {
    const json::Value* actors = metadata.is_object() ? metadata.find("actors") : nullptr;
    if (!actors || !actors->is_array()) return nullptr;
    for (const auto& a : actors->as_array()) {
        const json::Value* name = a.is_object() ? a.find("script_name") : nullptr;
        if (name && name->is_string() && name->as_string() == script_name) return &a;
    }
    return nullptr;
}

kelva_base::Result<std::vector<CombatTaunt>> taunts_for_actor(const json::Value& element, std::uint8_t count,
                                                             const ini::CombatIni& combat, const std::string& label) {
    if (count == 0) return std::vector<CombatTaunt>{};
    std::uint32_t taunt_id = 0;
    // A null extra record is no record, as the metadata lookups read it.
    if (const json::Value* raex = element.find("raex"); raex && !raex->is_null()) {
        const json::Value* id = raex->is_object() ? raex->find("taunt_id") : nullptr;
        if (!id || !id->is_number() || id->as_number().kind == json::Number::Kind::F64)
            return Error(fmt::format("{}: RAEX taunt_id absent", label));
        const auto& n = id->as_number();
        if (n.kind == json::Number::Kind::I64 || n.u > UINT32_MAX)
            return Error(fmt::format("{}: negative RAEX taunt_id {}", label, json::to_compact(*id)));
        taunt_id = static_cast<std::uint32_t>(n.u);
    }
    if (!combat.max_taunts) return Error(fmt::format("{}: COMBAT.INI max_taunts absent", label));
    return combat::taunt_list(label, taunt_id, count, *combat.max_taunts, combat.taunts);
}

// A program whose bytecode could not be decoded: each step at its own key,
// carrying the decoder's message.
Steps placeholder_steps(std::uint32_t entry, const std::string& text) {
    Steps steps;
    steps[0] = Step{0, kelva_vrel::op::Unsupported{text}};
    steps[entry] = Step{entry, kelva_vrel::op::Unsupported{text}};
    return steps;
}

}  // namespace

kelva_base::Status build_actor(std::uint32_t world, const KvxMap& map, const kvx::script::MapScript& entry,
                               const json::Value& metadata, const VrelDef& definitions, const ActorDefaults& defaults,
                               const source::OriginalSource& source, ActorBuildState& state) {
    const std::string label = fmt::format("world {} actor {} script", world, entry.name);
    if (entry.script_pc < 0) return Error(fmt::format("{}: invalid entry", label));
    const auto entry_offset = static_cast<std::uint32_t>(entry.script_pc);
    const json::Value* element = find_actor_metadata(metadata, entry.name);
    if (!element) return Error(fmt::format("{}: actor metadata absent", label));

    std::map<std::string, std::uint8_t> values;
    if (const json::Value* attrs = element->find("attributes")) {
        auto read = json::read_value_as<std::map<std::string, std::uint8_t>>(*attrs);
        if (!read) return read.error().to_error();
        values = std::move(*read);
    }
    Actor actor;
    actor.attributes = actor_attributes_from_names(definitions.attributes, &values);
    auto& b = actor.attributes.bytes;
    if (b[31] == 0 || b[31] >= 128) b[31] = defaults.jump_time;
    if (b[32] == 0) b[32] = defaults.jump_height;
    if (b[34] == 0) b[34] = 10;
    if (b[35] == 0) b[35] = 2;
    if (defaults.disable_family) b[25] = b[26] = 0;

    if ((b[14] != 0 || b[85] != 0) && !state.combat) {
        KELVA_TRY_ASSIGN(const std::string text, source::read_original_text(source, "COMBAT.INI"));
        auto combat = ini::parse_combat_ini(text);
        if (!combat) return combat.error().to_error().context(fmt::format("{}: COMBAT.INI", label));
        state.combat = std::move(*combat);
    }
    if (state.combat) {
        KELVA_TRY_ASSIGN(actor.combat_taunts, taunts_for_actor(*element, b[85], *state.combat, label));
    }

    auto hook = kvx::script::decode_native_hook(map, entry.index, definitions);
    if (!hook) return std::move(hook).error().context(fmt::format("{}: native hook", label));
    if (*hook) {
        auto call = call_from_decoded(**hook);
        if (!call) return call.error().to_error();
        actor.native_hook = std::move(*call);
    }

    actor.program.version = kelva_vrel::kProgramVersion;
    actor.program.entry = entry_offset;
    actor.program.variables = entry.variables;
    actor.program.strings = entry.strings;
    auto decoded_steps = kvx::script_program::decode_script(entry.code, entry_offset, definitions);
    if (decoded_steps) {
        auto steps = steps_from_decoded(*decoded_steps, state.scratch);
        if (!steps) return steps.error().to_error().context(label);
        actor.program.steps = std::move(*steps);
    } else {
        const std::string text = decoded_steps.error().message();
        state.unsupported[entry.name] = text;
        actor.program.steps = placeholder_steps(entry_offset, text);
    }
    if (auto ok = kelva_vrel::validate_program(actor.program); !ok) return ok.error().context(label);
    for (const auto& [key, step] : actor.program.steps)
        if (const auto* u = std::get_if<kelva_vrel::op::Unsupported>(&step.operation))
            state.unsupported.try_emplace(entry.name, u->reason);
    if (entry.code_offset < 0) return Error(fmt::format("{}: invalid script origin", label));

    actor.header_index = entry.index;
    actor.code_origin = static_cast<std::uint32_t>(entry.code_offset);
    actor.instances = entry.instances;
    if (const json::Value* ns = element->find("ranm_name"); ns && ns->is_string()) actor.namespace_name = ns->as_string();
    actor.instance_variables = entry.instance_variables;
    auto locations = kvx::script::actor_locations(map, entry.index);
    if (!locations) return std::move(locations).error().context(fmt::format("{}: authored locations", label));
    actor.location_offsets = std::move(*locations);

    if (state.actors.contains(entry.name)) return Error(fmt::format("{}: duplicate script definition", label));
    state.actors.emplace(entry.name, std::move(actor));
    return {};
}

kelva_base::Result<Scripts> build_scripts(const KvxMap& map, const source::OriginalSource& source, std::uint32_t world,
                                          const weapon_geometry::RegistryLookup* registry) {
    auto in = [world](std::string_view what) { return fmt::format("world {} {}", world, what); };
    KELVA_TRY_ASSIGN(const std::string system_text, source::read_original_text(source, "SYSTEM.INI"));
    auto strict = ini::scan_strict_system_settings(system_text);
    if (!strict) return std::move(strict).error().context(in("script settings"));
    auto settings = ini::load_system_ini(system_text);
    if (!settings) return settings.error().to_error().context(in("SYSTEM.INI clock settings"));

    Scripts s;
    auto clock = build_clock_settings(*settings);
    if (!clock) return std::move(clock).error().context(in("script clock"));
    s.clock = *clock;
    auto updates = build_update_settings(*settings);
    if (!updates) return std::move(updates).error().context(in("script update settings"));
    s.updates = *updates;
    auto camera = build_camera_settings(*settings);
    if (!camera) return std::move(camera).error().context(in("script camera settings"));
    s.camera = *camera;
    auto dialogue = build_dialogue_settings(*settings);
    if (!dialogue) return std::move(dialogue).error().context(in("script dialogue settings"));
    s.dialogue = std::move(*dialogue);
    auto cheat = query_neversaydie(source);
    if (!cheat) return std::move(cheat).error().context(in("SALTMERE.CHT script query settings"));
    s.player_distance_override = *cheat;

    KELVA_TRY_ASSIGN(const VrelDef definitions, source::read_script_definitions(source));
    const json::Value metadata = kvx::kvx_metadata(map, &definitions);
    const auto entries = kvx::kvx_script_listing(map, &definitions);

    ActorBuildState state;
    const ActorDefaults defaults{strict->jump_time, strict->jump_height, strict->disable_family};
    for (const auto& entry : entries)
        KELVA_TRY(build_actor(world, map, entry, metadata, definitions, defaults, source, state));

    KELVA_TRY_ASSIGN(s.definition, definition_from_file(world, definitions));
    KELVA_TRY_ASSIGN(s.shells, shell_scripts(source, world, settings->debug.final_version.value_or(false), state.actors));
    KELVA_TRY_ASSIGN(s.weapons, weapon_geometry::export_weapons(source, *settings, static_cast<std::int32_t>(world), registry));
    KELVA_TRY_ASSIGN(s.texture_frames, texture_frame_counts(source));

    if (state.combat) {
        const auto& c = *state.combat;
        s.combat_clank_effects = {c.sword_clank_1, c.sword_clank_2};
        if (c.in_combat_threshold) s.in_combat_threshold = times_256(*c.in_combat_threshold);
        s.non_engaged_spacing = c.non_engaged_spacing;
        s.node_timer = c.node_timer;
        auto attacks = combat::export_attacks(c.attacks);
        if (!attacks) return std::move(attacks).error().context(in("combat attacks"));
        s.combat_attacks = std::move(*attacks);
        auto defenses = combat::export_defenses(c.defends);
        if (!defenses) return std::move(defenses).error().context(in("combat defenses"));
        s.combat_defenses = std::move(*defenses);
    }
    if (settings->game.lineup_distance) s.lineup_distance = times_256(*settings->game.lineup_distance);
    if (settings->vantle.front_plane && settings->vantle.back_plane)
        s.view_distance = view_distance(*settings->vantle.front_plane, *settings->vantle.back_plane);
    s.instances = collect_instances(map);
    s.actor_pool_capacity = static_cast<std::uint32_t>(std::max(strict->max_active_objects, 10));
    s.actors = std::move(state.actors);
    s.unsupported = std::move(state.unsupported);
    s.version = kScriptsVersion;
    s.world = world;
    KELVA_TRY_ASSIGN(s.content_id, content_identity(s));
    KELVA_TRY(validate_system_settings(s));
    return s;
}

}  // namespace kelva_assets::script
