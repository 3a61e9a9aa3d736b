#include "formats/import/pvo.hpp"

#include <bit>
#include <cstring>
#include <unordered_set>

#include "base/bytes.hpp"
#include "formats/import/lossy_text.hpp"

namespace olvex::import::pvo {

namespace {

using kelva_base::fits;
using kelva_base::load_u16le;
using kelva_base::load_u32be;
using kelva_base::load_u32le;
using lossy::hex_upper;

OlvexError fail(std::string message) { return OlvexError::parse(std::move(message)); }

std::string d(std::uint64_t v) { return std::to_string(v); }
std::string x(std::uint64_t v) { return "0x" + hex_upper(v); }

std::string tag_text(Bytes bytes, std::size_t at) { return lossy::utf8(bytes.subspan(at, 4)); }

}  // namespace

OlvexResult<Bytes> read_pvo_section(Bytes bytes, std::size_t& p, const char* tag) {
    if (!fits(bytes, p, 4)) return fail("PVO read out of bounds at offset " + x(p) + " for tag");
    if (!fits(bytes, p, 8)) return fail("PVO read out of bounds at offset " + x(std::uint64_t(p) + 4));
    const std::uint32_t length = load_u32be(bytes.data() + p + 4);
    if (std::memcmp(bytes.data() + p, tag, 4) != 0)
        return fail(std::string("PVO expected ") + tag + " section, got '" + tag_text(bytes, p) + "'");
    const std::uint64_t end = std::uint64_t(p) + 8 + length;
    if (end > bytes.size()) {
        return fail(std::string("PVO ") + tag + " section extends past end of file (section ends at " + x(end) +
                    ", file is " + x(bytes.size()) + " bytes)");
    }
    Bytes data = bytes.subspan(p + 8, length);
    p = static_cast<std::size_t>(end);
    return data;
}

OlvexResult<std::vector<PvoNode>> parse_pvo_octr(Bytes data) {
    std::vector<PvoNode> nodes;
    std::size_t b = 0;
    while (b < data.size()) {
        const std::size_t left = data.size() - b;
        if (left < 5)
            return fail("PVO OCTR truncated node at offset " + x(b) + " (need 5 bytes, have " + d(left) + ")");
        PvoNode node;
        node.child_mask = data[b];
        node.leaf_ref = load_u32le(data.data() + b + 1);
        node.byte_offset = static_cast<std::uint32_t>(b);
        const int c = std::popcount(node.child_mask);
        if (left - 5 < std::size_t(4 * c)) {
            return fail("PVO OCTR truncated child_refs at offset " + x(b + 5) + " (need " + d(4 * c) +
                        " bytes for " + d(c) + " children, have " + d(left - 5) + ")");
        }
        std::size_t at = b + 5;
        for (int octant = 0; octant < 8; ++octant) {
            if (!(node.child_mask & (1u << octant))) continue;
            node.children.emplace_back(std::uint8_t(octant), load_u32le(data.data() + at));
            at += 4;
        }
        nodes.push_back(std::move(node));
        b = at;
    }
    return nodes;
}

OlvexResult<std::vector<PvoLeaf>> parse_pvo_plst(Bytes data) {
    std::vector<PvoLeaf> leaves;
    std::size_t k = 0;
    while (k < data.size()) {
        const std::size_t n = data[k];
        const std::size_t left = data.size() - k - 1;
        if (6 * n > left) {
            return fail("PVO PLST truncated entries at offset " + x(k + 1) + " (need " + d(6 * n) + " bytes for " +
                        d(n) + " entries, have " + d(left) + ")");
        }
        PvoLeaf leaf;
        leaf.offset = static_cast<std::uint32_t>(k);
        for (std::size_t e = 0; e < n; ++e) {
            const std::uint8_t* p = data.data() + k + 1 + 6 * e;
            leaf.entries.emplace_back(load_u32le(p + 2), load_u16le(p));
        }
        leaves.push_back(std::move(leaf));
        k += 1 + 6 * n;
    }
    return leaves;
}

OlvexResult<std::vector<std::uint16_t>> parse_pvo_mlst(Bytes data) {
    if (data.size() % 2 != 0) return fail("PVO MLST payload size " + d(data.size()) + " is not a multiple of 2");
    std::vector<std::uint16_t> polygons(data.size() / 2);
    for (std::size_t i = 0; i < polygons.size(); ++i) polygons[i] = load_u16le(data.data() + 2 * i);
    return polygons;
}

OlvexResult<bool> check_pvo_end(Bytes bytes, std::size_t n) {
    if (!fits(bytes, n, 4)) return fail("PVO read out of bounds at offset " + x(n) + " for tag");
    if (!fits(bytes, n, 8)) return fail("PVO read out of bounds at offset " + x(std::uint64_t(n) + 4));
    if (std::memcmp(bytes.data() + n, "END ", 4) != 0)
        return fail("PVO expected END section, got '" + tag_text(bytes, n) + "'");
    const std::uint32_t length = load_u32be(bytes.data() + n + 4);
    if (length != 0) return fail("PVO END data_length expected 0, got " + d(length));
    return true;
}

OlvexResult<bool> check_pvo_leaf_count(const PvoHeader& header, const std::vector<PvoNode>& nodes) {
    std::uint64_t with_leaf = 0;
    for (const PvoNode& node : nodes)
        if (node.leaf_ref != kNoLeaf) ++with_leaf;
    if (with_leaf != header.leaf_nodes()) {
        return fail("PVO leaf_nodes mismatch: header says " + d(header.leaf_nodes()) + ", OCTR has " + d(with_leaf) +
                    " nodes with leaf data");
    }
    return true;
}

OlvexResult<bool> check_pvo_references(const std::vector<PvoNode>& nodes, std::size_t plst_length) {
    std::unordered_set<std::uint32_t> offsets;
    offsets.reserve(nodes.size());
    for (const PvoNode& node : nodes) offsets.insert(node.byte_offset);
    for (const PvoNode& node : nodes) {
        for (const auto& [octant, ref] : node.children) {
            if (ref == kNoChild || offsets.count(ref)) continue;
            return fail("PVO OCTR node at " + x(node.byte_offset) + " child octant " + d(octant) +
                        " references offset " + x(ref) + " which is not a valid node byte_offset");
        }
        if (node.leaf_ref != kNoLeaf && node.leaf_ref >= plst_length) {
            return fail("PVO OCTR node at " + x(node.byte_offset) + " has leaf_ref " + x(node.leaf_ref) +
                        " outside PLST range (0.." + x(plst_length) + ")");
        }
    }
    return true;
}

OlvexResult<bool> check_pvo_plst_ranges(std::uint32_t mlst_polygon_count, const std::vector<PvoLeaf>& leaves) {
    for (const PvoLeaf& leaf : leaves) {
        for (const auto& [start, count] : leaf.entries) {
            if (std::uint64_t(start) + count <= mlst_polygon_count) continue;
            return fail("PVO PLST leaf at " + x(leaf.offset) + " entry overflows MLST: mlst_start=" + d(start) +
                        " + count=" + d(count) + " > mlst_polygon_count=" + d(mlst_polygon_count));
        }
    }
    return true;
}

OlvexResult<Pvo> parse_pvo(Bytes bytes) {
    if (bytes.size() < 16) return fail("PVO file too small: " + d(bytes.size()) + " bytes");
    if (std::memcmp(bytes.data(), "OCTH", 4) != 0)
        return fail("PVO expected OCTH section, got '" + tag_text(bytes, 0) + "'");
    const std::uint32_t octh = load_u32be(bytes.data() + 4);
    if (octh != 52) return fail("PVO OCTH data_length expected 52 (0x34), got " + d(octh) + " (" + x(octh) + ")");
    if (bytes.size() < 60) return fail("PVO OCTH payload too short at " + x(8));
    Pvo pvo;
    for (int i = 0; i < 13; ++i) pvo.header.words[i] = load_u32le(bytes.data() + 8 + 4 * i);
    std::size_t pos = 60;

    auto octr = read_pvo_section(bytes, pos, "OCTR");
    if (!octr) return std::move(octr).error();
    auto nodes = parse_pvo_octr(*octr);
    if (!nodes) return std::move(nodes).error();
    pvo.nodes = std::move(nodes).value();
    if (pvo.nodes.size() != pvo.header.node_count()) {
        return fail("PVO OCTR node count mismatch: parsed " + d(pvo.nodes.size()) + " nodes, header says " +
                    d(pvo.header.node_count()));
    }

    auto plst = read_pvo_section(bytes, pos, "PLST");
    if (!plst) return std::move(plst).error();
    const std::size_t plst_length = plst->size();
    auto leaves = parse_pvo_plst(*plst);
    if (!leaves) return std::move(leaves).error();
    pvo.leaves = std::move(leaves).value();

    auto mlst = read_pvo_section(bytes, pos, "MLST");
    if (!mlst) return std::move(mlst).error();
    auto polygons = parse_pvo_mlst(*mlst);
    if (!polygons) return std::move(polygons).error();
    pvo.polygons = std::move(polygons).value();
    if (pvo.polygons.size() != pvo.header.mlst_polygon_count()) {
        return fail("PVO header mlst_polygon_count (" + d(pvo.header.mlst_polygon_count()) +
                    ") != MLST entry count (" + d(pvo.polygons.size()) + ")");
    }

    if (auto end = check_pvo_end(bytes, pos); !end) return std::move(end).error();
    if (auto r = check_pvo_leaf_count(pvo.header, pvo.nodes); !r) return std::move(r).error();
    if (auto r = check_pvo_references(pvo.nodes, plst_length); !r) return std::move(r).error();
    if (auto r = check_pvo_plst_ranges(pvo.header.mlst_polygon_count(), pvo.leaves); !r) return std::move(r).error();
    return pvo;
}

}  // namespace olvex::import::pvo
