// Model reader: any bytes give a model or an error, never a crash, and the
// trace lines say the same. The subobject reader and the primitive conversion
// run on whatever parsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "formats/import/model3d.hpp"
#include "formats/gltf/primitives.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace m3d = olvex::import::model3d;
    const std::span<const std::uint8_t> bytes(data, size);
    auto model = m3d::parse_model3d(bytes);
    std::size_t lines = 0;
    auto traced = m3d::parse_model3d(bytes, [&](std::string_view target, std::string_view message) {
        if (target != m3d::kTraceTarget || message.empty()) std::abort();
        ++lines;
    });
    // A sink never changes the outcome, and the first line is always there.
    if (traced.ok() != model.ok() || lines == 0) std::abort();
    if (model.ok() && (traced->faces != model->faces || traced->vertices != model->vertices)) std::abort();
    (void)m3d::parse_model_subobjects(bytes);
    if (model.ok()) {
        std::array<std::uint8_t, 768> palette{};
        (void)olvex::gltf::build_model_primitives(*model, olvex::gltf::Palette(palette), true);
        (void)olvex::gltf::build_model_primitives(*model, std::nullopt, false);
    }
    return 0;
}
