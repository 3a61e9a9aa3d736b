#pragma once
// SipHash-1-3: one compression round per 8-byte block, three finalisation
// rounds. Keyed 64-bit hashing for input fingerprints; not a digest.
#include <cstdint>

#include "base/bytes.hpp"

namespace kelva_base {

class SipHasher13 {
public:
    explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);
    // Feeding in pieces gives the same result as feeding the concatenation.
    void update(Bytes data);
    std::uint64_t finish() const;

private:
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // up to 7 pending bytes, little-endian
    unsigned tail_len_ = 0;
    std::uint64_t length_ = 0;
};

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, Bytes data);

}  // namespace kelva_base
