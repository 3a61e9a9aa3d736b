// LBM, PCX and TEXTURE banks; the first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include "formats/import/lbm.hpp"
#include "formats/import/texture_bank.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest{data + 1, size - 1};
    switch (data[0] % 3) {
        case 0: (void)olvex::import::lbm::parse_lbm(rest); break;
        case 1: (void)olvex::import::lbm::parse_pcx(rest); break;
        default: (void)olvex::import::software_texture::parse_texture_bank(rest); break;
    }
    return 0;
}
