#pragma once
// SURFACE.INI: the surface kind of world textures ([surfaces] records of set,
// index and kind) and, per surface kind, the remapping of sound numbers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace olvex::import::surface_ini {

enum class SurfaceType : std::uint8_t {
    Unknown = 0, Water, DeepWater, ScapeWater, ScapeDeepWater, Lava, Sand, Wood, Tile, Scape, Rock, Gloop,
};
inline constexpr std::size_t kSurfaceTypeCount = 12;
// The names the file uses, by code ("unknown", "water", ... "gloop").
std::string_view surface_type_name(SurfaceType type);

struct SurfaceAssignment {
    std::uint16_t texture = 0;  // set * 128 + index
    SurfaceType surface = SurfaceType::Unknown;
    bool operator==(const SurfaceAssignment&) const = default;
};

struct SurfaceIni {
    std::vector<SurfaceAssignment> assignments;  // file order, duplicates kept
    // One row per surface code; entry i is the sound that replaces sound i.
    std::array<std::array<std::uint16_t, 256>, kSurfaceTypeCount> sound_remaps{};
    bool operator==(const SurfaceIni&) const = default;
};

// The non-empty lines after cutting comments and trimming, with their numbers.
std::vector<std::pair<std::size_t, std::string_view>> surface_ini_lines(std::string_view text);

kelva_base::Result<std::vector<SurfaceAssignment>> parse_surface_assignments(std::string_view text);
kelva_base::Result<SurfaceIni> parse_surface_ini(std::string_view text);
// The walk stops at the first assignment for texture 0; unknown keys give 0.
SurfaceType surface_type_for_texture(const std::vector<SurfaceAssignment>& assignments, std::uint16_t texture);

}  // namespace olvex::import::surface_ini
