#pragma once
// Faithful-or-modern choice of each presentation area.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelva_game::fidelity {

enum class Mode : std::uint8_t { Faithful = 0, Modern = 1 };

constexpr std::string_view mode_text(Mode mode) { return mode == Mode::Modern ? "modern" : "faithful"; }

constexpr std::optional<Mode> parse_mode(std::string_view text) {
    if (text == "faithful") return Mode::Faithful;
    if (text == "modern") return Mode::Modern;
    return std::nullopt;
}

struct Fidelity {
    Mode player_controller = Mode::Faithful;
    Mode camera = Mode::Faithful;
    Mode water = Mode::Faithful;
    Mode fog = Mode::Faithful;
    Mode sky = Mode::Faithful;
    Mode lighting = Mode::Faithful;
    Mode textures = Mode::Faithful;
    Mode music = Mode::Faithful;
    Mode anisotropic_filtering = Mode::Faithful;

    bool operator==(const Fidelity&) const = default;

    // Every area set to one mode.
    static constexpr Fidelity all(Mode mode) { return {mode, mode, mode, mode, mode, mode, mode, mode, mode}; }
};

// The areas in document order, with their keys; used to read and write a Fidelity field by field.
struct FidelityArea {
    std::string_view key;
    Mode Fidelity::*field;
};

inline constexpr std::array<FidelityArea, 9> kFidelityAreas = {{
    {"player_controller", &Fidelity::player_controller},
    {"camera", &Fidelity::camera},
    {"water", &Fidelity::water},
    {"fog", &Fidelity::fog},
    {"sky", &Fidelity::sky},
    {"lighting", &Fidelity::lighting},
    {"textures", &Fidelity::textures},
    {"music", &Fidelity::music},
    {"anisotropic_filtering", &Fidelity::anisotropic_filtering},
}};

}  // namespace kelva_game::fidelity
