#pragma once
// KEYS.INI: the key codes bound to the directions and action buttons, the
// single-purpose keys, the names of the key codes and the waiting text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace olvex::import::keys_ini {

// Slot order: up, down, left, right, a, b, c, d.
inline constexpr std::array<std::string_view, 8> kSlotNames = {"up", "down", "left", "right", "a", "b", "c", "d"};
inline constexpr std::uint8_t kKeyCodeCount = 140;  // codes 0..139

struct KeysIni {
    std::array<std::optional<std::string>, kKeyCodeCount> defined;
    std::string waiting_message = "WAITING";
    std::array<std::uint8_t, 8> primary{};
    std::array<std::uint8_t, 8> secondary{};
    std::array<std::uint8_t, 8> user{};
    std::uint8_t inventory_key = 0;
    std::uint8_t quick_sword_key = 0;
    std::uint8_t quick_health_key = 0;
    std::uint8_t map_key = 0;
    std::uint8_t log_key = 0;
    std::uint8_t next_key = 0;
    std::uint8_t prev_key = 0;
    bool operator==(const KeysIni&) const = default;
};

// The first error ends the parse; all eight primary codes are required.
kelva_base::Result<KeysIni> parse_keys_ini(std::string_view text);

// The 15 effective codes: per slot the user code when not 0, else the
// primary; then inventory, quick sword, quick health, map, log, next, prev.
std::array<std::uint8_t, 15> keys_entry_binding(const KeysIni& keys);

}  // namespace olvex::import::keys_ini
