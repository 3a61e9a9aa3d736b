// ROB reader with its embedded models: any bytes give an archive or an error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/import/rob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<olvex::import::rob::RobWarning> warnings;
    (void)olvex::import::rob::parse_rob_with_models(std::span<const std::uint8_t>(data, size), &warnings);
    return 0;
}
