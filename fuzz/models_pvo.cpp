// PVO reader: any bytes give a checked octree or an error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/import/pvo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)olvex::import::pvo::parse_pvo(std::span<const std::uint8_t>(data, size));
    return 0;
}
