#pragma once
// The game's sine table and angle lookups. Angles have 2048 units to a turn;
// only the low 11 bits of an angle field are used.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/extended_float.hpp"

namespace kelva_world::transform {

using kelva_base::ExtendedFloat;

inline constexpr std::size_t angle_table_size = 2561;

// Entry i is the single-precision sine of i units (i < 2560); entry 2560 is 1.0.
// The cosine of k (0..2047) is entry k + 512. Built on first use, once per process.
float angle_table_value(std::size_t index);

// (entry k, entry k + 512) with k = (-angle) mod 2048, widened exactly.
std::pair<ExtendedFloat, ExtendedFloat> sin_cos_negated(std::uint32_t angle);
// (entry k, entry k + 512) with k = angle mod 2048, widened exactly.
std::pair<ExtendedFloat, ExtendedFloat> sin_cos_direct(std::uint16_t angle);

// The integer rounded to single precision (nearest even), then widened exactly.
inline ExtendedFloat integer_via_single(std::int32_t v) {
    return ExtendedFloat::from_f32(kelva_base::f32_from_i32(v));
}

}  // namespace kelva_world::transform
