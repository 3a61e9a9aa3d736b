#include "assets/source/orderings.hpp"

#include <cmath>
#include <limits>

#include "formats/import/ini_text.hpp"
#include "formats/import/install_paths.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;
namespace model3d = olvex::import::model3d;

namespace kelva_assets::source {

std::vector<fs::path> rank_art_candidates(const fs::path& root, std::vector<fs::path> candidates) {
    using olvex::import::install_paths::ArtPathKey;
    std::vector<std::pair<ArtPathKey, std::size_t>> keyed;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        keyed.emplace_back(olvex::import::install_paths::classify_art_path(root, candidates[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<fs::path> out;
    for (const auto& [key, i] : keyed) out.push_back(std::move(candidates[i]));
    return out;
}

bool art_path_order(const fs::path& root, const fs::path& a, const fs::path& b) {
    using olvex::import::install_paths::classify_art_path;
    return classify_art_path(root, a) < classify_art_path(root, b);
}

bool source_path_order(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    for (;;) {
        const bool a_end = i > a.size(), b_end = j > b.size();
        if (a_end || b_end) return a_end && !b_end;
        const std::size_t ai = std::min(a.find_first_of("/\\", i), a.size());
        const std::size_t bj = std::min(b.find_first_of("/\\", j), b.size());
        const std::string_view pa = a.substr(i, ai - i), pb = b.substr(j, bj - j);
        if (pa != pb) return pa < pb;
        i = ai + 1;
        j = bj + 1;
    }
}

std::vector<SourceEntry> index_entries_by_path(std::vector<SourceEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SourceEntry& a, const SourceEntry& b) { return source_path_order(a.name, b.name); });
    return entries;
}

std::map<std::uint16_t, std::uint8_t> surface_types_by_key(std::span<const std::pair<std::uint16_t, std::uint8_t>> table) {
    std::map<std::uint16_t, std::uint8_t> seen;
    for (const auto& [key, type] : table) {
        if (key == 0) break;
        seen.emplace(key, type);  // the first entry of a key wins
    }
    std::erase_if(seen, [](const auto& kv) { return kv.second == 0; });
    return seen;
}

namespace {

bool fits_u16(std::int64_t v) { return v >= 0 && v <= 65535; }

}  // namespace

Result<std::vector<std::uint16_t>> narrow_starting_items(std::span<const std::int32_t> items) {
    std::vector<std::uint16_t> out;
    for (std::int32_t v : items) {
        if (!fits_u16(v)) return Error("hud: starting item ID exceeds u16");
        out.push_back(static_cast<std::uint16_t>(v));
    }
    return out;
}

Result<std::vector<std::uint16_t>> narrow_item_list(std::string_view item_file, std::string_view key, std::int64_t item,
                                                    const std::optional<std::vector<std::int32_t>>& list) {
    std::vector<std::uint16_t> out;
    if (!list) return out;
    for (std::int32_t v : *list) {
        if (!fits_u16(v))
            return Error("hud: " + std::string(item_file) + " " + std::string(key) + "[" + std::to_string(item) +
                         "]: item " + std::to_string(v) + " exceeds u16");
        out.push_back(static_cast<std::uint16_t>(v));
    }
    return out;
}

std::vector<std::uint8_t> strip_carriage_returns(kelva_base::Bytes bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes)
        if (b != 0x0D) out.push_back(b);
    return out;
}

std::vector<std::size_t> leading_comma_positions(kelva_base::Bytes line) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < line.size() && i < 10; ++i)
        if (line[i] == ',') out.push_back(i);
    return out;
}

bool usable_normal(const Vec3& n) {
    const float squared = (n[0] * n[0] + n[1] * n[1]) + n[2] * n[2];
    return std::isfinite(squared) && squared >= std::numeric_limits<float>::min();
}

namespace {

// Calls `corner(face, corner_index, normal or null)` for every corner in order.
template <class F>
void visit_corner_normals(const model3d::Model3d& model, F&& corner) {
    std::size_t counter = 0;
    for (std::size_t f = 0; f < model.faces.size(); ++f) {
        for (const auto& c : model.faces[f].corners) {
            std::optional<std::size_t> index;
            if (model.normal_indices.empty()) index = c.vertex_index;
            else if (counter < model.normal_indices.size()) index = model.normal_indices[counter];
            ++counter;
            const Vec3* normal = nullptr;
            if (index && *index < model.vertex_normals.size() && usable_normal(model.vertex_normals[*index]))
                normal = &model.vertex_normals[*index];
            corner(f, normal);
        }
    }
}

}  // namespace

std::vector<std::vector<Vec3>> corner_normals_with_fallback(const model3d::Model3d& model) {
    std::vector<std::vector<Vec3>> out(model.faces.size());
    visit_corner_normals(model, [&](std::size_t f, const Vec3* n) {
        if (n) out[f].push_back(*n);
        else out[f].push_back(f < model.face_normals.size() ? model.face_normals[f] : Vec3{0, 0, 0});
    });
    return out;
}

std::vector<std::vector<std::optional<Vec3>>> optional_corner_normals(const model3d::Model3d& model) {
    std::vector<std::vector<std::optional<Vec3>>> out(model.faces.size());
    visit_corner_normals(model, [&](std::size_t f, const Vec3* n) {
        out[f].push_back(n ? std::optional<Vec3>(*n) : std::nullopt);
    });
    return out;
}

std::vector<std::vector<std::uint32_t>> face_vertex_indices(const model3d::Model3d& model) {
    std::vector<std::vector<std::uint32_t>> out;
    for (const auto& face : model.faces) {
        auto& row = out.emplace_back();
        for (const auto& c : face.corners) row.push_back(c.vertex_index);
    }
    return out;
}

std::vector<PaletteEntry6> palette_entries_6bit(std::span<const std::uint8_t, 768> palette) {
    std::vector<PaletteEntry6> out;
    for (std::size_t i = 1; i < 256; ++i)
        out.push_back({static_cast<std::uint8_t>(i),
                       {static_cast<std::uint8_t>(palette[3 * i] >> 2), static_cast<std::uint8_t>(palette[3 * i + 1] >> 2),
                        static_cast<std::uint8_t>(palette[3 * i + 2] >> 2)}});
    return out;
}

std::vector<std::size_t> widen_indices(std::span<const std::uint16_t> values) {
    return std::vector<std::size_t>(values.begin(), values.end());
}

std::vector<std::array<std::uint16_t, 2>> frame_sizes(std::span<const olvex::import::gxa::GxaFrame> frames) {
    std::vector<std::array<std::uint16_t, 2>> out;
    for (const auto& f : frames) out.push_back({f.width, f.height});
    return out;
}

const olvex::import::rob::RobSegment* find_segment(std::span<const olvex::import::rob::RobSegment> segments,
                                                    std::string_view wanted) {
    for (const auto& s : segments)
        if (olvex::import::ini_text::equals_ascii_nocase(olvex::import::rob::segment_name(s), wanted)) return &s;
    return nullptr;
}

}  // namespace kelva_assets::source
