// WLD terrain reader: any bytes give a terrain record or an error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/import/wld.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = olvex::import::wld::parse_wld(std::span<const std::uint8_t>(data, size));
    if (file)
        for (std::size_t k = 0; k < 5; ++k) (void)olvex::import::wld::wld_plane(*file, k);
    return 0;
}
