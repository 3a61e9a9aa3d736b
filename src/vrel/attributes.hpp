#pragma once
// The 256 attribute bytes every script actor carries, and their byte-list form.
#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"

namespace kelva_vrel {

inline constexpr std::size_t kAttributeCount = 256;

struct ActorAttributes {
    std::array<std::uint8_t, kAttributeCount> bytes{};
    bool operator==(const ActorAttributes&) const = default;
};

// Exactly 256 bytes, or "actor attributes: expected 256 bytes, found {n}".
kelva_base::Result<ActorAttributes> actor_attributes_from_vec(std::vector<std::uint8_t> bytes);
std::vector<std::uint8_t> actor_attributes_to_vec(const ActorAttributes& attributes);

}  // namespace kelva_vrel
