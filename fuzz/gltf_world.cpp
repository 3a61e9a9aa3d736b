// A whole world scene from fuzzed files: the map is placed with one fuzzed
// model file and one fuzzed ROB archive in the registry, textured from one
// fuzzed bank, converted and packed as binary glTF.
// Input: three little-endian u32 lengths (map, model, archive), those blobs,
// and the bank's bytes as the rest.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "formats/gltf/world_conversion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Bytes = std::span<const std::uint8_t>;
    if (size < 12) return 0;
    Bytes rest(data + 12, size - 12);
    Bytes parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t n = std::min<std::size_t>(kelva_base::load_u32le(data + 4 * i), rest.size());
        parts[i] = rest.first(n);
        rest = rest.subspan(n);
    }
    olvex::import::original_registry::OriginalRegistry registry;
    registry.root = "/install";
    registry.entries["MDL0"] = {"MDL0", "/install/3DART/MDL0.3D", olvex::import::GameFileKind::Model3d,
                                std::vector<std::uint8_t>(parts[1].begin(), parts[1].end())};
    registry.entries["PACK0"] = {"PACK0", "/install/FXART/PACK0.ROB", olvex::import::GameFileKind::Rob,
                                 std::vector<std::uint8_t>(parts[2].begin(), parts[2].end())};
    auto loaded = olvex::import::kvx::positioning::load_kvx_with_placements(parts[0], registry, "world");
    if (!loaded) return 0;

    olvex::import::col::ColPalette palette;
    for (std::size_t n = 0; n < 256; ++n) palette.entries[n] = {std::uint8_t(n), std::uint8_t(n * 3), std::uint8_t(n * 7)};
    std::map<std::uint16_t, Bytes> banks{{12, rest}, {302, rest}};
    olvex::gltf::texture_cache::TextureCache cache(banks, palette);
    olvex::gltf::ConversionSettings settings{&cache, palette.flat(), false};
    auto doc = olvex::gltf::convert_world_lights(loaded->placements.models, {{"Lamp", {1, 1, 1}, {0, 0, 0}, 10}}, settings);
    if (doc) (void)olvex::gltf::write_glb(*doc);
    return 0;
}
