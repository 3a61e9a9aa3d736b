#include "world/transform/angle_table.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <mutex>

namespace kelva_world::transform {

namespace {

using Table = std::array<float, angle_table_size>;

// The game's turn constant, 6.2831852: a little less than 2 pi, which is why
// entries 1024 and 2048 are tiny but not zero.
constexpr double turn = std::bit_cast<double>(std::uint64_t{0x401921FB4D12D84A});
constexpr double per_unit = std::bit_cast<double>(std::uint64_t{0x3F40000000000000});  // 1/2048
static_assert(per_unit == 1.0 / 2048.0);

void build_angle_table(Table& table) {
    for (std::size_t i = 0; i + 1 < angle_table_size; ++i) {
        double argument = (static_cast<double>(i) * turn) * per_unit;
        double narrowed = static_cast<double>(static_cast<float>(argument));
        table[i] = static_cast<float>(std::sin(narrowed));
    }
    table[angle_table_size - 1] = 1.0f;
}

std::once_flag table_once;
Table table_storage;

const Table& table() {
    std::call_once(table_once, [] { build_angle_table(table_storage); });
    return table_storage;
}

}  // namespace

float angle_table_value(std::size_t index) { return table()[index]; }

std::pair<ExtendedFloat, ExtendedFloat> sin_cos_negated(std::uint32_t angle) {
    const Table& t = table();
    std::size_t k = (0u - angle) & 0x7FFu;
    return {ExtendedFloat::from_f32(t[k]), ExtendedFloat::from_f32(t[k + 512])};
}

std::pair<ExtendedFloat, ExtendedFloat> sin_cos_direct(std::uint16_t angle) {
    const Table& t = table();
    std::size_t k = angle & 0x7FFu;
    return {ExtendedFloat::from_f32(t[k]), ExtendedFloat::from_f32(t[k + 512])};
}

}  // namespace kelva_world::transform
