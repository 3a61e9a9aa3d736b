// GXA bitmaps, with the RLE and LZHUF frame decoders behind them.
#include <cstddef>
#include <cstdint>

#include "formats/import/gxa.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = olvex::import::gxa::parse_gxa({data, size});
    if (image) {
        for (const auto& f : image->frames)
            if (f.indices.size() * 4 != f.rgba.size() || f.indices.size() != std::size_t(f.width) * f.height) __builtin_trap();
    }
    return 0;
}
