#pragma once
// Entity ids: a 32-bit index and a 32-bit generation, printed "12v3".
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace kelva_engine {

class Entity {
public:
    constexpr Entity() = default;
    constexpr Entity(std::uint32_t index, std::uint32_t generation) : index_(index), generation_(generation) {}

    static const Entity PLACEHOLDER;

    static constexpr Entity from_bits(std::uint64_t bits) {
        return Entity(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
    }
    constexpr std::uint64_t to_bits() const { return (std::uint64_t(generation_) << 32) | index_; }
    constexpr std::uint32_t index() const { return index_; }
    constexpr std::uint32_t generation() const { return generation_; }

    // "12v3", or "PLACEHOLDER".
    std::string to_string() const;

    constexpr bool operator==(const Entity&) const = default;
    constexpr bool operator<(const Entity& o) const { return to_bits() < o.to_bits(); }

private:
    std::uint32_t index_ = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation_ = 1;
};

inline constexpr Entity Entity::PLACEHOLDER{std::numeric_limits<std::uint32_t>::max(), 1};

}  // namespace kelva_engine

template <>
struct std::hash<kelva_engine::Entity> {
    std::size_t operator()(const kelva_engine::Entity& e) const noexcept {
        return std::hash<std::uint64_t>{}(e.to_bits());
    }
};
