// Feeds arbitrary text to every scene extras reader: no crash; a record that
// reads is written again and reads back to the same bytes. Records holding a
// non-finite float are not rewritten: the writer puts null there.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/gltf/extras.hpp"
#include "formats/gltf/extras_json.hpp"

namespace x = olvex::gltf::extras;

namespace {

bool finite(const x::admission::Extras& e) {
    if (!e.olvex_admission) return true;
    for (const auto& p : e.olvex_admission->polygons)
        if (p.normal)
            for (float v : *p.normal)
                if (!std::isfinite(v)) return false;
    return true;
}
bool finite(const x::flat::Extras& e) {
    return !e.olvex_flat || !e.olvex_flat->texture_scale || std::isfinite(*e.olvex_flat->texture_scale);
}
bool finite(const x::texcoords::Extras& e) {
    for (const auto& p : e.olvex_texcoords.pixels)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return false;
    return true;
}
template <class T>
bool finite(const T&) {
    return true;
}

template <class F>
void again(F read, std::string_view text) {
    auto first = read(text);
    if (!first || !finite(*first)) return;
    const std::string written = kelva_base::json::to_compact(*first);
    auto second = read(written);
    if (!second || !(*second == *first) || kelva_base::json::to_compact(*second) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    again(x::read_primitive_extras, text);
    again(x::read_material_extras, text);
    again(x::read_admission_extras, text);
    again(x::read_flat_extras, text);
    again(x::read_lighting_extras, text);
    again(x::read_geometry_extras, text);
    again(x::read_texture_extras, text);
    again(x::read_texcoord_extras, text);
    return 0;
}
