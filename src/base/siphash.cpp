#include "base/siphash.hpp"

#include <bit>

namespace kelva_base {

namespace {

inline void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
    v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
}

inline void compress(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3, std::uint64_t m) {
    v3 ^= m;
    round(v0, v1, v2, v3);
    v0 ^= m;
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

void SipHasher13::update(Bytes data) {
    length_ += data.size();
    std::size_t i = 0;
    while (i < data.size() && tail_len_ != 0) {
        tail_ |= std::uint64_t(data[i++]) << (8 * tail_len_);
        if (++tail_len_ == 8) {
            compress(v0_, v1_, v2_, v3_, tail_);
            tail_ = 0;
            tail_len_ = 0;
        }
    }
    for (; i + 8 <= data.size(); i += 8) compress(v0_, v1_, v2_, v3_, load_u64le(data.data() + i));
    for (; i < data.size(); ++i) tail_ |= std::uint64_t(data[i]) << (8 * tail_len_++);
}

std::uint64_t SipHasher13::finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    compress(v0, v1, v2, v3, tail_ | (length_ << 56));
    v2 ^= 0xff;
    for (int r = 0; r < 3; ++r) round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, Bytes data) {
    SipHasher13 h(k0, k1);
    h.update(data);
    return h.finish();
}

}  // namespace kelva_base
