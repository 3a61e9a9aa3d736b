#pragma once
// A forward byte stream: the one interface through which large originals (the
// CD image, files inside it) are read piece by piece.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kelva_assets::source {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to `out.size()` bytes; 0 at the end or for an empty `out`.
    virtual kelva_base::Result<std::size_t> read(std::span<std::uint8_t> out) = 0;

    // Fills `out` or fails with "failed to fill whole buffer" at the end.
    kelva_base::Status read_exact(std::span<std::uint8_t> out);
    kelva_base::Result<std::vector<std::uint8_t>> read_to_end();
    // The rest as UTF-8 text; other bytes fail with "stream did not contain valid UTF-8".
    kelva_base::Result<std::string> read_to_string();
};

}  // namespace kelva_assets::source
