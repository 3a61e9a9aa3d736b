#include "media/smk/bits.hpp"

namespace smk {

namespace {

// Builds a tree in the order the bits give it (branch: left subtree, then
// right) without recursion: a degenerate tree can be millions of levels deep.
// The branches whose left subtree is still being read form a stack threaded
// through their own slots (each holds the previous one's index + 1). Every
// leaf finishes the left subtree of the newest of them.
template <class Node, class ReadLeaf>
Status build_nodes(BitReader& bits, std::vector<Node>& nodes, std::size_t limit, std::uint32_t branch,
                   const char* exceeded, ReadLeaf&& read_leaf) {
    std::size_t pending = 0;
    for (;;) {
        if (nodes.size() >= limit) return Error::tree(exceeded);
        std::uint32_t b;
        if (!bits.next_bit(b)) return Error::exhausted();
        if (b) {
            nodes.push_back(Node(pending));
            pending = nodes.size();
            continue;
        }
        std::uint32_t leaf = 0;
        KELVA_TRY(read_leaf(leaf));
        nodes.push_back(Node(leaf));
        if (pending == 0) return {};
        const std::size_t at = pending - 1;
        pending = nodes[at];
        nodes[at] = Node(branch | std::uint32_t(nodes.size()));
    }
}

Status trailing_zero(BitReader& bits) {
    std::uint32_t b;
    if (!bits.next_bit(b)) return Error::exhausted();
    if (b != 0) return Error::tree("expected trailing 0 bit");
    return {};
}

}  // namespace

Result<HuffTree8> HuffTree8::build(BitReader& bits) {
    HuffTree8 tree;
    std::uint32_t lead;
    if (!bits.next_bit(lead)) return Error::exhausted();
    if (lead) {
        tree.nodes_.clear();
        tree.nodes_.reserve(64);
        KELVA_TRY(build_nodes(bits, tree.nodes_, kMaxNodes, 0x8000u, "huff8 tree size exceeded",
                              [&](std::uint32_t& leaf) -> Status {
                                  if (!bits.next_bits8(leaf)) return Error::exhausted();
                                  return {};
                              }));
    }
    KELVA_TRY(trailing_zero(bits));
    return tree;
}

Result<HuffTree16> HuffTree16::build(BitReader& bits, std::uint32_t alloc_size) {
    HuffTree16 tree;
    std::uint32_t lead;
    if (!bits.next_bit(lead)) return Error::exhausted();
    if (!lead) {
        KELVA_TRY(trailing_zero(bits));
        return tree;
    }
    KELVA_TRY_ASSIGN(const HuffTree8 low, HuffTree8::build(bits));
    KELVA_TRY_ASSIGN(const HuffTree8 high, HuffTree8::build(bits));
    std::array<std::uint32_t, 3> escapes{};
    for (auto& e : escapes) {
        std::uint32_t lo, hi;
        if (!bits.next_bits8(lo) || !bits.next_bits8(hi)) return Error::exhausted();
        e = lo | (hi << 8);
    }
    if (alloc_size < 12 || alloc_size % 4 != 0) return Error::tree("illegal alloc_size for huff16");
    const std::size_t expected = (alloc_size - 12) / 4;
    tree.nodes_.clear();
    // Every node takes at least one bit, so the bits left bound a real tree.
    tree.nodes_.reserve(std::min(expected, bits.bits_left()));
    KELVA_TRY(build_nodes(bits, tree.nodes_, expected, kBranch, "huff16 tree size exceeded",
                          [&](std::uint32_t& leaf) -> Status {
                              std::uint32_t lo, hi;
                              if (!low.next(bits, lo) || !high.next(bits, hi)) return Error::exhausted();
                              const std::uint32_t v = lo | (hi << 8);
                              leaf = v;
                              for (std::uint32_t k = 0; k < 3; ++k) {
                                  if (v == escapes[k]) {
                                      leaf = kCacheMarker | k;
                                      break;
                                  }
                              }
                              return {};
                          }));
    if (tree.nodes_.size() != expected) return Error::tree("huff16 tree size does not match expected");
    KELVA_TRY(trailing_zero(bits));
    tree.cache_ = escapes;
    return tree;
}

}  // namespace smk
