// Model reader: any bytes give a model or an error, never a crash. The
// subobject reader and the primitive conversion run on whatever parsed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/import/model3d.hpp"
#include "formats/import/primitives.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto model = olvex::import::model3d::parse_model3d(bytes);
    (void)olvex::import::model3d::parse_model_subobjects(bytes);
    if (model.ok()) {
        std::array<std::uint8_t, 768> palette{};
        (void)olvex::gltf::build_model_primitives(*model, olvex::gltf::Palette(palette), true);
        (void)olvex::gltf::build_model_primitives(*model, std::nullopt, false);
    }
    return 0;
}
