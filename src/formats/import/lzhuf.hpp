#pragma once
// LZHUF (-lh1-) decompression: adaptive Huffman coding over a 4096-byte
// dictionary that starts filled with spaces.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace olvex::import::lzhuf {

// Exactly `output_length` bytes, or the decompressor's error text ("failed to
// fill whole buffer" when the packed bytes run out). Packed bytes left over are
// ignored. Memory grows with the output actually produced, never with the
// requested length alone.
std::variant<std::vector<std::uint8_t>, std::string> decompress(std::span<const std::uint8_t> packed,
                                                                std::size_t output_length);

}  // namespace olvex::import::lzhuf
