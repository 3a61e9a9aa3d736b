// Model bytes through collision geometry and its JSON form.
#include <cstddef>
#include <cstdint>

#include "assets/player_export/collision_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto geometry = kelva_assets::player_export::collision_geometry_from_model({data, size});
    if (geometry) (void)kelva_base::json::to_compact(*geometry);
    return 0;
}
