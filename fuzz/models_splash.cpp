// Both accelerator splash readers and the animation payload on the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/import/splash_le.hpp"
#include "formats/import/glide_splash_dll/splash_pe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)olvex::import::glide_splash::parse_glide_splash(bytes);
    (void)olvex::import::glide_splash_dll::parse_glide_splash_dll(bytes);
    (void)olvex::import::glide_splash_dll::parse_splash_animation(bytes);
    return 0;
}
