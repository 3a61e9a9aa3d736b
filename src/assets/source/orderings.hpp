#pragma once
// The orders and collection rules the exports share, so that documents built
// from an install never depend on the order in which anything was found.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/source/original_source.hpp"
#include "base/bytes.hpp"
#include "formats/import/gxa.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::source {

using Vec3 = olvex::import::model3d::Vec3;

// Candidates by art-path key (fxart, maps, 3dart, other; fewer components;
// lower-cased path), stable for equal keys.
std::vector<std::filesystem::path> rank_art_candidates(const std::filesystem::path& root,
                                                       std::vector<std::filesystem::path> candidates);
bool art_path_order(const std::filesystem::path& root, const std::filesystem::path& a, const std::filesystem::path& b);

// Component by component ("/" and "\" both split), each compared by its bytes,
// a leading part first: a/b < a/b/c < a/c, and a/b < a.b/c.
bool source_path_order(std::string_view a, std::string_view b);
std::vector<SourceEntry> index_entries_by_path(std::vector<SourceEntry> entries);

// Ascending keys; of repeated keys the last pair wins.
template <class K, class V>
std::map<K, V> ordered_map_from_pairs(std::vector<std::pair<K, V>> pairs) {
    std::map<K, V> out;
    for (auto& [key, value] : pairs) out.insert_or_assign(std::move(key), std::move(value));
    return out;
}

// SURFACE.INI pairs (texture key, surface type) as the game looks them up: the
// first entry of a key wins, nothing after an entry with key 0 is seen, and a
// surface type of 0 is no entry.
std::map<std::uint16_t, std::uint8_t> surface_types_by_key(std::span<const std::pair<std::uint16_t, std::uint8_t>> table);

// Item numbers to 16 bits; negatives and numbers above 65535 are refused.
kelva_base::Result<std::vector<std::uint16_t>> narrow_starting_items(std::span<const std::int32_t> items);
kelva_base::Result<std::vector<std::uint16_t>> narrow_item_list(std::string_view item_file, std::string_view key,
                                                                std::int64_t item,
                                                                const std::optional<std::vector<std::int32_t>>& list);

// Credits text: every 0x0D removed; the positions of "," among a line's first 10 bytes.
std::vector<std::uint8_t> strip_carriage_returns(kelva_base::Bytes bytes);
std::vector<std::size_t> leading_comma_positions(kelva_base::Bytes line);

// Squared length (x*x + y*y) + z*z in single precision, finite and at least 2^-126.
bool usable_normal(const Vec3& n);
// Per face, per corner: the table normal the corner names when usable, else
// the face normal ((0, 0, 0) past the end of the face normals) or nothing.
std::vector<std::vector<Vec3>> corner_normals_with_fallback(const olvex::import::model3d::Model3d& model);
std::vector<std::vector<std::optional<Vec3>>> optional_corner_normals(const olvex::import::model3d::Model3d& model);
std::vector<std::vector<std::uint32_t>> face_vertex_indices(const olvex::import::model3d::Model3d& model);

struct PaletteEntry6 {
    std::uint8_t index = 0;
    std::array<std::uint8_t, 3> rgb{};
    bool operator==(const PaletteEntry6&) const = default;
};
// Entries 1 to 255 with each component shifted right by 2; entry 0 is left out.
std::vector<PaletteEntry6> palette_entries_6bit(std::span<const std::uint8_t, 768> palette);

// Plain copies.
std::vector<std::size_t> widen_indices(std::span<const std::uint16_t> values);
std::vector<std::array<std::uint16_t, 2>> frame_sizes(std::span<const olvex::import::gxa::GxaFrame> frames);

// The first segment whose NUL-trimmed name equals `wanted` with A-Z folded.
const olvex::import::rob::RobSegment* find_segment(std::span<const olvex::import::rob::RobSegment> segments,
                                                    std::string_view wanted);

}  // namespace kelva_assets::source
