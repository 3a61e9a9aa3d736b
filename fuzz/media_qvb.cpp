// Texture banks and standalone QVB pictures, with their RGBA conversion.
#include <cstddef>
#include <cstdint>

#include "formats/import/qvb.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bank = olvex::import::qvb::parse_qvb({data, size});
    if (bank) {
        for (const auto& image : *bank) {
            // Keep the conversion small: huge declared sizes with little data are legal.
            if (std::size_t(image.width) * image.height <= (1u << 16)) {
                for (std::size_t k = 0; k <= image.frames.size(); ++k) (void)olvex::import::qvb::qvb_frame_rgba_at(image, k);
            }
        }
    }
    return 0;
}
