#include "formats/import/kvx/kvx_map_scripts.hpp"

#include <algorithm>
#include <limits>

#include "base/bytes.hpp"
#include "formats/import/kvx/kvx_container.hpp"

namespace olvex::import::kvx::metadata {

std::optional<std::string> read_name9(Bytes data, std::size_t offset) {
    if (!kelva_base::fits(data, offset, 9)) return std::nullopt;
    return name_text(data.subspan(offset, 9));
}

std::vector<std::vector<std::int32_t>> read_instance_variables(std::int32_t per_instance, std::int32_t data_offset,
                                                               Bytes data, std::uint32_t first, std::uint32_t end) {
    std::vector<std::vector<std::int32_t>> out;
    if (end > first) out.reserve(std::min<std::size_t>(end - first, 1u << 16));
    for (std::uint64_t i = first; i < end; ++i) {
        std::vector<std::int32_t> values;
        // Signed 32-bit arithmetic with every overflow giving an empty list.
        const std::int64_t p = std::int64_t(i) * per_instance;
        const std::int64_t bytes = 4 * p;
        const std::int64_t start = std::int64_t(data_offset) + bytes;
        const bool in_range = p >= INT32_MIN && p <= INT32_MAX && bytes >= INT32_MIN && bytes <= INT32_MAX &&
                              start >= INT32_MIN && start <= INT32_MAX;
        if (in_range && per_instance > 0 && start >= 0) {
            std::size_t s = static_cast<std::size_t>(start) & ~std::size_t(3);
            for (std::int32_t k = 0; k < per_instance && kelva_base::fits(data, s, 4); ++k, s += 4)
                values.push_back(kelva_base::load_i32le(data.data() + s));
        }
        out.push_back(std::move(values));
    }
    return out;
}

}  // namespace olvex::import::kvx::metadata

namespace olvex::import::kvx::script {

namespace {


// The NUL-terminated text at `offset`, or nothing when it (with its NUL) would take
// more than `room` bytes; only that many bytes are looked at.
std::optional<std::string> c_string(Bytes rast, std::int32_t offset, std::size_t room) {
    const std::size_t start = static_cast<std::size_t>(std::max(offset, 0));
    if (start >= rast.size()) {
        if (room == 0) return std::nullopt;
        return std::string();
    }
    const auto* begin = rast.data() + start;
    const std::size_t left = rast.size() - start;
    const auto* window = begin + std::min(left, room);
    const auto* end = std::find(begin, window, std::uint8_t(0));
    // A text that runs to the end of the section without a NUL ends there.
    if (end == window && window != rast.data() + rast.size()) return std::nullopt;
    if (std::size_t(end - begin) + 1 > room) return std::nullopt;
    return utf8_lossy(Bytes(begin, end));
}

}  // namespace

std::vector<MapScript> collect_map_scripts(Bytes rahd, Bytes rasc, Bytes rast, Bytes rasb, Bytes rava,
                                           const ScriptDefinitions* definitions, const MapScriptLimits& limits) {
    std::vector<MapScript> scripts;
    std::size_t string_count_left = limits.strings;
    std::size_t code_left = limits.code_bytes, strings_left = limits.string_bytes, values_left = limits.values,
                rows_left = limits.instance_rows;
    if (rahd.size() < 4) return scripts;
    const std::uint32_t count = kelva_base::load_u32le(rahd.data());
    for (std::size_t i = 0; i < count && kelva_base::fits(rahd, rahd_record_offset(i), kRahdRecordSize); ++i) {
        const Bytes rec = rahd.subspan(rahd_record_offset(i), kRahdRecordSize);
        MapScript s;
        s.name = name_text(rec.subspan(4, 9));
        s.script_length = kelva_base::load_i32le(rec.data() + 77);
        if (s.name.empty() || s.script_length <= 0) continue;
        s.index = static_cast<std::uint32_t>(i);
        s.instances = kelva_base::load_u16le(rec.data() + 13);
        s.num_strings = kelva_base::load_i32le(rec.data() + 65);
        const std::int32_t string_table = kelva_base::load_i32le(rec.data() + 73);
        s.code_offset = kelva_base::load_i32le(rec.data() + 81);
        s.script_pc = kelva_base::load_i32le(rec.data() + 85);
        s.num_variables = kelva_base::load_i32le(rec.data() + 117);
        const std::int32_t variable_offset = kelva_base::load_i32le(rec.data() + 125);

        if (s.num_strings > 0 && string_table >= 0) {
            for (std::int64_t k = 0; k < s.num_strings; ++k) {
                const std::int64_t at = std::int64_t(string_table) + 4 * k;
                if (!kelva_base::fits(rasb, static_cast<std::size_t>(at), 4)) break;
                auto text = c_string(rast, kelva_base::load_i32le(rasb.data() + static_cast<std::size_t>(at)), strings_left);
                if (!text || text->size() + 1 > strings_left || string_count_left == 0) {
                    // Past the limit no further strings are read, in this script or later ones.
                    strings_left = 0;
                    break;
                }
                strings_left -= text->size() + 1;
                --string_count_left;
                s.strings.push_back(std::move(*text));
            }
        }
        if (s.num_variables > 0 && variable_offset >= 0) {
            std::size_t at = static_cast<std::size_t>(variable_offset) & ~std::size_t(3);
            for (std::int32_t k = 0; k < s.num_variables && values_left > 0 && kelva_base::fits(rava, at, 4);
                 ++k, at += 4, --values_left)
                s.variables.push_back(kelva_base::load_i32le(rava.data() + at));
        }
        const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(s.instances, rows_left));
        rows_left -= rows;
        // In runs of rows that cannot hold more values than are left, so that rows past
        // the value limit are never read; those rows stay empty.
        const std::size_t per_row = s.num_variables > 0 ? static_cast<std::size_t>(s.num_variables) : 1;
        for (std::uint32_t row = 0; row < rows;) {
            if (values_left == 0) {
                s.instance_variables.resize(rows);
                break;
            }
            const auto run = static_cast<std::uint32_t>(
                std::min<std::size_t>(rows - row, std::max<std::size_t>(1, values_left / per_row)));
            auto values_of_run =
                metadata::read_instance_variables(s.num_variables, variable_offset, rava, row, row + run);
            for (auto& values : values_of_run) {
                if (values.size() > values_left) values.resize(values_left);
                values_left -= values.size();
                s.instance_variables.push_back(std::move(values));
            }
            row += run;
        }

        const std::size_t offset = static_cast<std::size_t>(std::max(s.code_offset, 0));
        const std::size_t length = static_cast<std::size_t>(s.script_length);
        if (offset >= rasc.size() || length > rasc.size() - offset) {
            s.lines.push_back({"<error: script slice out of bounds offset=" + std::to_string(s.code_offset) +
                                   " length=" + std::to_string(s.script_length) + ">",
                               0, 0});
        } else if (length > code_left) {
            s.lines.push_back({"<error: script code beyond the map's limit of " + std::to_string(limits.code_bytes) +
                                   " bytes>",
                               0, 0});
        } else {
            code_left -= length;
            s.code.assign(rasc.begin() + offset, rasc.begin() + offset + length);
            if (s.script_pc > s.script_length) {
                s.lines.push_back(
                    {"<error: script_pc " + std::to_string(s.script_pc) + " out of bounds>", length, 0});
            } else {
                ScriptListing listing;
                listing.code = s.code;
                listing.strings = s.strings;
                listing.definitions = definitions;
                list_script(listing, s.script_pc);
                s.lines = std::move(listing.lines);
            }
        }
        scripts.push_back(std::move(s));
    }
    return scripts;
}

}  // namespace olvex::import::kvx::script
