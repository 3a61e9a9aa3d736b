// The script definition file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/import/vrel_def.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)olvex::import::vrel_def::parse_vrel_def(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
