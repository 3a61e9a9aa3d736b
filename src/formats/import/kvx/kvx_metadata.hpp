#pragma once
// The map metadata document: a JSON value tree summarising one parsed map file
// (sections, scripts with their listings, one entry per named actor, and flat
// arrays transcribed from the placement, light, rope, marker and node sections).
// Objects come out with their keys in ascending byte order; integers stay
// integers and 32-bit float results are widened without change.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_map_scripts.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"

namespace olvex::import::kvx::metadata {

using Json = kelva_base::json::Value;
using ScriptDefinitions = olvex::import::vrel_def::VrelDef;
using KvxInstructionLine = script::ListingLine;

// One script with everything its JSON object needs.
struct KvxScriptInstance {
    std::string name;
    std::uint32_t header_index = 0;
    std::uint16_t instances = 0;
    std::vector<std::vector<std::int32_t>> instance_variables;
    std::vector<KvxInstructionLine> lines;
    Json base = Json::object();  // header fields; keys set below replace its keys
};

Json section_objects(std::span<const KvxSectionHeader> sections);
// {"index": nesting depth, "offset", "text"} per line.
Json instruction_objects(std::span<const KvxInstructionLine> lines);
Json instance_object(const KvxScriptInstance& instance);

// The header values of a script: lengths, offsets, counts, variables and strings.
Json script_header_json(const script::MapScript& script);

// Decoded script records as value trees (internally tagged by "type", members in
// byte order): the form the program readers take back.
Json serialize_call(const script_program::Call& call);
Json serialize_object_ref(const script_program::Object& object);
Json serialize_place(const script_program::Place& place);
Json serialize_script_value(const script_program::Value& value);
Json serialize_formula(const script_program::Formula& formula);
Json serialize_condition(const script_program::Condition& condition);
Json serialize_operation(const script_program::Operation& operation);
Json serialize_step(const script_program::Step& step);
// A decoded step map: keys are the step offsets as decimal texts.
Json serialize_steps(const script_program::Steps& steps);

// A map position as a scene position in 32-bit float arithmetic. `z_times_256` is
// z·256 taken modulo 2^32 (for 24-bit fields: the three bytes in bits 8..31).
std::array<float, 3> scene_position(std::int64_t x, std::int64_t y, std::uint32_t z_times_256);

// The decoded command object of one 24-bit animation command word.
Json animation_command(std::uint32_t word);

// The flat arrays transcribed record by record from the sections.
struct SectionArrays {
    Json mps_placements = Json::array();
    Json mpob_objects = Json::array();
    Json lights = Json::array();
    Json ropes = Json::array();
    Json collision_volumes = Json::array();
    Json flat_sprites = Json::array();
    Json flat_texture_attributes = Json::array();
    Json markers = Json::array();
    Json walk_node_maps = Json::array();
    Json ralc_locations = Json::array();
    Json mpsz_entries = Json::array();
};
SectionArrays section_arrays(const KvxMap& map);
Json raex_object(const RaexRecord& record);
Json collision_volume_object(const RavcRecord& record);

// Totals over all actors of one map: every header record may point at the same
// long runs of RAGR, RAAN, RAVC and RANM, so these keep a small damaged file from
// multiplying them. Past a limit, further groups, entries, volumes and names are left out.
struct MetadataLimits {
    std::size_t animation_commands = std::size_t(1) << 19;
    std::size_t animation_groups = std::size_t(1) << 18;
    std::size_t ranm_name_bytes = std::size_t(16) << 20;
    std::size_t raan_entries = std::size_t(1) << 18;
    std::size_t raan_path_bytes = std::size_t(16) << 20;
    std::size_t collision_volumes = std::size_t(1) << 18;
    script::MapScriptLimits scripts;
};

// The whole document. Never fails on map content.
Json build_map_metadata(const KvxMap& map, const ScriptDefinitions* definitions);
Json build_map_metadata(const KvxMap& map, const ScriptDefinitions* definitions, const MetadataLimits& limits);

}  // namespace olvex::import::kvx::metadata

namespace olvex::import::kvx {

// The map metadata document (unchanged from the builder).
metadata::Json kvx_metadata(const KvxMap& map, const metadata::ScriptDefinitions* definitions);
// The map's scripts, from its first raw (script header), RASC, RAST, RASB and RAVA sections.
std::vector<script::MapScript> kvx_script_listing(const KvxMap& map, const metadata::ScriptDefinitions* definitions);

}  // namespace olvex::import::kvx
