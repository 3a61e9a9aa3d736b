#include "base/digest.hpp"

#include <blake3.h>

namespace kelva_base {

struct Blake3Hasher::State {
    blake3_hasher hasher;
};

Blake3Hasher::Blake3Hasher() : state_(new State) { blake3_hasher_init(&state_->hasher); }
Blake3Hasher::~Blake3Hasher() { delete state_; }

void Blake3Hasher::update(Bytes data) { blake3_hasher_update(&state_->hasher, data.data(), data.size()); }

Digest256 Blake3Hasher::finalize() const {
    Digest256 out{};
    blake3_hasher_finalize(&state_->hasher, out.data(), out.size());
    return out;
}

Digest256 blake3(Bytes data) {
    Blake3Hasher hasher;
    hasher.update(data);
    return hasher.finalize();
}

std::string to_hex(Bytes data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(data.size() * 2, '0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

std::string blake3_hex(Bytes data) {
    Digest256 digest = blake3(data);
    return to_hex(digest);
}

}  // namespace kelva_base
