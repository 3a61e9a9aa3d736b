#pragma once
// Reader of PVO files: a world's polygon octree (sections OCTH, OCTR, PLST,
// MLST and END), fully checked.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::pvo {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint32_t kNoLeaf = 0xFFFFFFFFu;
inline constexpr std::uint32_t kNoChild = 0xFFFFFFFEu;

struct PvoHeader {
    std::array<std::uint32_t, 13> words{};  // file offsets 8, 12, ..., 56
    std::uint32_t node_count() const { return words[1]; }
    std::uint32_t leaf_nodes() const { return words[2]; }
    std::uint32_t mlst_polygon_count() const { return words[3]; }
    bool operator==(const PvoHeader&) const = default;
};

struct PvoNode {
    std::vector<std::pair<std::uint8_t, std::uint32_t>> children;  // (octant, reference), ascending octant
    std::uint32_t byte_offset = 0;
    std::uint32_t leaf_ref = kNoLeaf;
    std::uint8_t child_mask = 0;
    bool operator==(const PvoNode&) const = default;
};

struct PvoLeaf {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> entries;  // (mlst_start, count)
    std::uint32_t offset = 0;
    bool operator==(const PvoLeaf&) const = default;
};

struct Pvo {
    PvoHeader header;
    std::vector<PvoNode> nodes;
    std::vector<PvoLeaf> leaves;
    std::vector<std::uint16_t> polygons;
};

OlvexResult<Pvo> parse_pvo(Bytes bytes);

// Steps of the reader, each failing with the reader's message.
OlvexResult<Bytes> read_pvo_section(Bytes bytes, std::size_t& position, const char* tag);
OlvexResult<std::vector<PvoNode>> parse_pvo_octr(Bytes data);
OlvexResult<std::vector<PvoLeaf>> parse_pvo_plst(Bytes data);
OlvexResult<std::vector<std::uint16_t>> parse_pvo_mlst(Bytes data);
// The closing "END " section with data length 0 at `offset`.
OlvexResult<bool> check_pvo_end(Bytes bytes, std::size_t offset);
OlvexResult<bool> check_pvo_leaf_count(const PvoHeader& header, const std::vector<PvoNode>& nodes);
OlvexResult<bool> check_pvo_references(const std::vector<PvoNode>& nodes, std::size_t plst_length);
// Every leaf entry must stay within the MLST polygon list.
OlvexResult<bool> check_pvo_plst_ranges(std::uint32_t mlst_polygon_count, const std::vector<PvoLeaf>& leaves);

}  // namespace olvex::import::pvo
