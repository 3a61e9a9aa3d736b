#pragma once
// Every script of a map file, gathered from the raw script sections: header values,
// strings, variables, per-instance variables, code and its text listing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/import/kvx_listing.hpp"

namespace olvex::import::kvx::metadata {

using Bytes = std::span<const std::uint8_t>;

// The 9 bytes at `offset` as a name (UTF-8 with replacement, outer NULs trimmed),
// or nothing when they do not fit.
std::optional<std::string> read_name9(Bytes data, std::size_t offset);

// One list of values per instance first .. end - 1; an instance whose position
// overflows or lies before the data gets an empty list, a short block a short one.
std::vector<std::vector<std::int32_t>> read_instance_variables(std::int32_t per_instance, std::int32_t data_offset,
                                                               Bytes data, std::uint32_t first, std::uint32_t end);

}  // namespace olvex::import::kvx::metadata

namespace olvex::import::kvx::script {

struct MapScript {
    std::string name;
    std::uint32_t index = 0;  // header record position; skipped records count
    std::int32_t script_length = 0;
    std::int32_t code_offset = 0;
    std::int32_t script_pc = 0;
    std::int32_t num_strings = 0;
    std::int32_t num_variables = 0;
    std::uint16_t instances = 0;
    std::vector<std::string> strings;
    std::vector<std::int32_t> variables;
    std::vector<std::vector<std::int32_t>> instance_variables;
    std::vector<std::uint8_t> code;
    std::vector<ListingLine> lines;
};

// Size of one script header record, and where record i starts.
inline constexpr std::size_t kRahdRecordSize = 165;
inline constexpr std::size_t rahd_record_offset(std::size_t i) { return 8 + kRahdRecordSize * i; }

// Never fails: unreadable parts are left out or become "<error: ...>" listing lines.
std::vector<MapScript> collect_map_scripts(Bytes rahd, Bytes rasc, Bytes rast, Bytes rasb, Bytes rava,
                                           const ScriptDefinitions* definitions);

}  // namespace olvex::import::kvx::script
