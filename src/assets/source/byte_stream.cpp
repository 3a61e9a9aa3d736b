#include "assets/source/byte_stream.hpp"

#include "base/utf8.hpp"

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_assets::source {

Status ByteStream::read_exact(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        KELVA_TRY_ASSIGN(std::size_t n, read(out));
        if (n == 0) return Error("failed to fill whole buffer");
        out = out.subspan(n);
    }
    return {};
}

Result<std::vector<std::uint8_t>> ByteStream::read_to_end() {
    std::vector<std::uint8_t> all;
    std::uint8_t chunk[65536];
    for (;;) {
        KELVA_TRY_ASSIGN(std::size_t n, read(chunk));
        if (n == 0) return all;
        all.insert(all.end(), chunk, chunk + n);
    }
}

Result<std::string> ByteStream::read_to_string() {
    KELVA_TRY_ASSIGN(auto bytes, read_to_end());
    std::string text(bytes.begin(), bytes.end());
    if (!kelva_base::valid_utf8(text)) return Error("stream did not contain valid UTF-8");
    return text;
}

}  // namespace kelva_assets::source
