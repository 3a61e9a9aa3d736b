// A PVO file through the visibility nodes and the visibility check.
#include <cstddef>
#include <cstdint>

#include "assets/player_export/visibility.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto octree = olvex::import::pvo::parse_pvo({data, size});
    if (!octree) return 0;
    const auto nodes = kelva_assets::player_export::visibility_nodes("fuzz.PVO", *octree);
    if (nodes) (void)kelva_assets::player_export::check_model_visibility({{0, 0, 0}, 1, *nodes});
    return 0;
}
