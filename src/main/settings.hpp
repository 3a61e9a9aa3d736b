#pragma once
// The optional start-up defaults in "settings.toml" in the local-state root: the initial scene,
// the presentation fidelity and the control address. Never written by the program.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "game/fidelity.hpp"

namespace kelva {

struct Settings {
    std::string scene = "ISLAND";
    kelva_game::fidelity::Fidelity fidelity{};
    std::string control_addr = "127.0.0.1:7117";
    // A refused "scene" (it becomes part of cache paths): reported only when
    // no --scene takes its place.
    std::optional<kelva_base::Error> scene_refused;

    static Settings defaults() { return Settings{}; }
    bool operator==(const Settings&) const = default;
};

// Reads the text of a settings file; errors carry the offending line and column.
kelva_base::Result<Settings> settings_from_toml(std::string_view text);

// Reads "settings.toml" in the given root; a missing file gives the defaults.
kelva_base::Result<Settings> load_settings_from(const std::filesystem::path& root);
// The same in the local-state root.
kelva_base::Result<Settings> load_settings();

}  // namespace kelva
