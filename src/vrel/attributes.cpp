#include "vrel/attributes.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kelva_vrel {

kelva_base::Result<ActorAttributes> actor_attributes_from_vec(std::vector<std::uint8_t> bytes) {
    if (bytes.size() != kAttributeCount)
        return kelva_base::Error(
            fmt::format("actor attributes: expected {} bytes, found {}", kAttributeCount, bytes.size()));
    ActorAttributes out;
    std::copy(bytes.begin(), bytes.end(), out.bytes.begin());
    return out;
}

std::vector<std::uint8_t> actor_attributes_to_vec(const ActorAttributes& attributes) {
    return {attributes.bytes.begin(), attributes.bytes.end()};
}

}  // namespace kelva_vrel
