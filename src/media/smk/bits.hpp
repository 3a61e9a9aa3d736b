#pragma once
// The bit reader and the two Huffman tree kinds everything variable-length in
// a Smacker movie goes through.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "media/smk/error.hpp"

namespace smk {

// Bits come from the least significant end of each byte first.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

    // A failed read consumes nothing.
    Result<std::uint32_t> bit() {
        std::uint32_t b;
        if (!next_bit(b)) return Error::exhausted();
        return b;
    }
    Result<std::uint32_t> bits8() {
        std::uint32_t v;
        if (!next_bits8(v)) return Error::exhausted();
        return v;
    }

    // The same reads for hot loops: false when too few bits are left.
    bool next_bit(std::uint32_t& out) {
        if (byte_ >= data_.size()) return false;
        out = (data_[byte_] >> shift_) & 1u;
        if (++shift_ == 8) {
            shift_ = 0;
            ++byte_;
        }
        return true;
    }
    bool next_bits8(std::uint32_t& out) {
        if (shift_ == 0) {
            if (byte_ >= data_.size()) return false;
            out = data_[byte_++];
            return true;
        }
        // Two bytes are needed whenever the read straddles them.
        if (data_.size() - byte_ < 2) return false;
        out = ((std::uint32_t(data_[byte_]) >> shift_) | (std::uint32_t(data_[byte_ + 1]) << (8 - shift_))) & 0xFFu;
        ++byte_;
        return true;
    }

    std::size_t byte_index() const { return byte_; }
    std::size_t bits_left() const { return (data_.size() - byte_) * 8 - shift_; }
    unsigned bit_index() const { return shift_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t byte_ = 0;
    unsigned shift_ = 0;
};

// Nodes in a flat list: a branch holds 0x8000 + its right child's index, its
// left child follows it; a leaf holds its byte.
class HuffTree8 {
public:
    static constexpr std::size_t kMaxNodes = 511;

    // Leading bit (0 = empty tree), nodes, trailing 0 bit.
    static Result<HuffTree8> build(BitReader& bits);

    // An empty tree gives 0 and reads nothing.
    bool next(BitReader& bits, std::uint32_t& out) const {
        std::size_t i = 0;
        while (nodes_[i] & 0x8000u) {
            std::uint32_t b;
            if (!bits.next_bit(b)) return false;
            i = b ? (nodes_[i] & 0x7FFFu) : i + 1;
        }
        out = nodes_[i];
        return true;
    }
    Result<std::uint32_t> lookup(BitReader& bits) const {
        std::uint32_t v;
        if (!next(bits, v)) return Error::exhausted();
        return v;
    }

    const std::vector<std::uint16_t>& nodes() const { return nodes_; }

private:
    std::vector<std::uint16_t> nodes_{0};
};

// 16-bit values with a three-entry cache of recent values; a leaf may stand
// for a cache entry instead of a value.
class HuffTree16 {
public:
    static constexpr std::uint32_t kBranch = 0x80000000u;
    static constexpr std::uint32_t kCacheMarker = 0x40000000u;

    // `alloc_size` is the header's allocation size for the tree: it fixes the
    // node count at (alloc_size - 12) / 4.
    static Result<HuffTree16> build(BitReader& bits, std::uint32_t alloc_size);

    bool next(BitReader& bits, std::uint32_t& out) {
        std::size_t i = 0;
        while (nodes_[i] & kBranch) {
            std::uint32_t b;
            if (!bits.next_bit(b)) return false;
            i = b ? (nodes_[i] & 0x3FFFFFFFu) : i + 1;
        }
        const std::uint32_t leaf = nodes_[i];
        const std::uint32_t v = (leaf & kCacheMarker) ? cache_[leaf & 3u] : leaf;
        if (v != cache_[0]) {
            cache_[2] = cache_[1];
            cache_[1] = cache_[0];
            cache_[0] = v;
        }
        out = v;
        return true;
    }
    Result<std::uint32_t> lookup(BitReader& bits) {
        std::uint32_t v;
        if (!next(bits, v)) return Error::exhausted();
        return v;
    }

    void reset_cache() { cache_ = {0, 0, 0}; }
    void set_cache(std::array<std::uint32_t, 3> cache) { cache_ = cache; }
    const std::array<std::uint32_t, 3>& cache() const { return cache_; }
    const std::vector<std::uint32_t>& nodes() const { return nodes_; }

private:
    std::vector<std::uint32_t> nodes_{0};
    std::array<std::uint32_t, 3> cache_{0, 0, 0};
};

}  // namespace smk
