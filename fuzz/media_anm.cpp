// Deluxe Paint large-page animations.
#include <cstddef>
#include <cstdint>

#include "formats/import/anm.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto anim = olvex::import::anm::parse_anm({data, size});
    if (anim) {
        for (const auto& f : anim->frames)
            if (f.pixels.size() != std::size_t(f.width) * f.height) __builtin_trap();
    }
    return 0;
}
