#include "assets/player_export/visibility.hpp"

#include <fmt/core.h>

#include <unordered_map>

namespace kelva_assets::player_export {

using kelva_base::Error;
namespace pvo = olvex::import::pvo;

kelva_base::Result<std::vector<VisibilityNode>> visibility_nodes(std::string_view label, const pvo::Pvo& octree) {
    std::unordered_map<std::uint32_t, std::uint32_t> node_at;
    node_at.reserve(octree.nodes.size());
    for (std::size_t i = 0; i < octree.nodes.size(); ++i)
        node_at.emplace(octree.nodes[i].byte_offset, static_cast<std::uint32_t>(i));
    std::unordered_map<std::uint32_t, const pvo::PvoLeaf*> leaf_at;
    for (const auto& leaf : octree.leaves) leaf_at.emplace(leaf.offset, &leaf);

    std::vector<VisibilityNode> out;
    out.reserve(octree.nodes.size());
    for (const pvo::PvoNode& node : octree.nodes) {
        VisibilityNode v;
        for (const auto& [octant, position] : node.children) {
            const auto found = node_at.find(position);
            if (found == node_at.end() || octant > 7)
                return Error(fmt::format("{} OCTR {}: unsupported child {}", label, node.byte_offset, position));
            v.children[octant] = found->second;
        }
        if (node.leaf_ref != pvo::kNoLeaf) {
            const auto leaf = leaf_at.find(node.leaf_ref);
            if (leaf == leaf_at.end()) return Error("PVO leaf missing after parsing");
            const auto& ranges = leaf->second->entries;
            for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
                const auto [start, count] = *r;
                if (std::uint64_t{start} + count > octree.polygons.size()) return Error("PVO MLST range outside parsed data");
                v.objects.insert(v.objects.end(), octree.polygons.begin() + start, octree.polygons.begin() + start + count);
            }
        }
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace kelva_assets::player_export
