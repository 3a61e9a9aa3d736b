#pragma once
// Every script of a map file, gathered from the raw script sections: header values,
// strings, variables, per-instance variables, code and its text listing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/import/kvx/kvx_listing.hpp"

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

// Totals over one map. Every header record may point at the same large ranges of
// the script sections, so without them a small damaged file could make the reader
// copy its sections thousands of times over. Real maps stay far below them.
struct MapScriptLimits {
    std::size_t code_bytes = std::size_t(4) << 20;     // code copied and listed
    std::size_t string_bytes = std::size_t(16) << 20;  // string text
    std::size_t strings = std::size_t(1) << 20;        // strings, however short
    std::size_t values = std::size_t(1) << 20;         // variables and instance variable values
    std::size_t instance_rows = std::size_t(1) << 18;  // instance variable lists
};

// Never fails: unreadable parts are left out or become "<error: ...>" listing lines.
// Past a limit, further strings, values and instance lists are left out, and a
// script whose code would pass it gets a single error line instead of a listing.
std::vector<MapScript> collect_map_scripts(Bytes rahd, Bytes rasc, Bytes rast, Bytes rasb, Bytes rava,
                                           const ScriptDefinitions* definitions, const MapScriptLimits& limits = {});

}  // namespace olvex::import::kvx::script
