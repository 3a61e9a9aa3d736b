#pragma once
// BLAKE3 digests (unkeyed, 256-bit).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kelva_base {

using Digest256 = std::array<std::uint8_t, 32>;

Digest256 blake3(Bytes data);
std::string to_hex(Bytes data);  // lowercase
std::string blake3_hex(Bytes data);

// Incremental hashing for large or scattered inputs.
class Blake3Hasher {
public:
    Blake3Hasher();
    ~Blake3Hasher();
    Blake3Hasher(const Blake3Hasher&) = delete;
    Blake3Hasher& operator=(const Blake3Hasher&) = delete;
    void update(Bytes data);
    void update(std::string_view text) { update(as_bytes(text)); }
    Digest256 finalize() const;

private:
    struct State;
    State* state_;
};

}  // namespace kelva_base
