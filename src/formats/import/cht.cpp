#include "formats/import/cht.hpp"

#include "base/bytes.hpp"

namespace olvex::import::cht {

OlvexResult<std::vector<ChtSlot>> decode_cht(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kFileSize) {
        return OlvexError::parse("CHT file must be exactly " + std::to_string(kFileSize) + " bytes, got " +
                                 std::to_string(bytes.size()));
    }
    std::vector<ChtSlot> slots;
    slots.reserve(kSlotCount);
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        ChtSlot slot;
        slot.index = i;
        slot.value = kelva_base::load_u32le(bytes.data() + 4 * i);
        if (i < kNamedSlots) slot.name = kSlotNames[i];
        slots.push_back(slot);
    }
    return slots;
}

std::array<std::uint8_t, kFileSize> encode_cht(const std::array<std::uint32_t, kSlotCount>& values) {
    std::array<std::uint8_t, kFileSize> out{};
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        for (std::size_t b = 0; b < 4; ++b) out[4 * i + b] = std::uint8_t(values[i] >> (8 * b));
    }
    return out;
}

}  // namespace olvex::import::cht
