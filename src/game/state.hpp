#pragma once
// Small game-wide values that belong to no single screen or world.
#include <array>
#include <cstdint>
#include <string_view>

namespace kelva_game {

// The application's top-level state; the numbers are the one-byte representation.
enum class AppState : std::uint8_t {
    Selecting = 0,  // no install known yet; the picker shows
    Install = 1,    // the chosen install is being prepared
    Loading = 2,    // start-up content or a world is being prepared
    Menu = 3,       // the book
    InGame = 4,     // a world is running
};

inline constexpr std::array<AppState, 5> kAppStates = {AppState::Selecting, AppState::Install, AppState::Loading,
                                                       AppState::Menu, AppState::InGame};

// The printed name of a state (logs, control replies).
constexpr std::string_view app_state_name(AppState state) {
    switch (state) {
        case AppState::Selecting: return "Selecting";
        case AppState::Install: return "Install";
        case AppState::Loading: return "Loading";
        case AppState::Menu: return "Menu";
        case AppState::InGame: return "InGame";
    }
    return "?";
}

// Unlock record of the book's Movies page.
struct MovieUnlocks {
    std::uint16_t value = 0;
    bool operator==(const MovieUnlocks&) const = default;
};

// The book page to open when the book is entered from running gameplay.
struct PauseBookEntry {
    std::uint8_t page = 0;
    bool operator==(const PauseBookEntry&) const = default;
};

// Present while a restored session has just become the live game.
struct RestoredSessionEntry {};

}  // namespace kelva_game
