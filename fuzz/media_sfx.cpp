// The sound-effect bank.
#include <cstddef>
#include <cstdint>

#include "formats/import/sfx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)olvex::import::sfx::parse_sfx({data, size});
    return 0;
}
