// A texture bank's directory and every image it lists, as the effect export reads them.
#include <cstddef>
#include <cstdint>

#include "assets/environment/bank.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bank(data, size);
    const auto entries = kelva_assets::environment::read_bank_directory(bank);
    if (entries)
        for (std::size_t i = 0; i <= entries->size(); ++i) (void)kelva_assets::environment::read_bank_image(*entries, bank, i);
    return 0;
}
