#pragma once
// The player's three HUD settings kept in the local "hud" preference file:
// the record, its reader and pretty writer, and the choice between the file
// and the HUD document's starting values.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json_record.hpp"

namespace kelva_assets::hud {
struct HudAsset;
}

namespace kelva_assets::preferences {

struct HudPreferences {
    std::uint8_t candle_mode = 0;
    bool walk_mode = false;
    bool auto_defend = false;
    bool operator==(const HudPreferences&) const = default;
};

// The shape only; the candle mode range is checked by choose_hud_preferences.
kelva_base::Result<HudPreferences> read_hud_preferences(std::string_view text);
// Two-space indented, one member a line, no final line feed.
std::string hud_preferences_json(const HudPreferences& preferences);

// The document's starting values of the three settings.
HudPreferences hud_document_preferences(const kelva_assets::hud::HudAsset& hud);

struct HudPreferencesChoice {
    HudPreferences values;
    std::optional<std::string> warning;  // "hud: ..." when the file could not be used
};

// All three values from the file when it reads and its candle mode is 0 to 2,
// otherwise all three from the document; a missing file is no failure.
// `file` is what the preference store gave for the "hud" file.
HudPreferencesChoice choose_hud_preferences(const kelva_base::Result<std::optional<std::string>>& file,
                                            const HudPreferences& document);

// Writes the current values through `write`; the warning to log when that fails.
std::optional<std::string> save_hud_preferences(const HudPreferences& preferences,
                                                const std::function<kelva_base::Status(std::string_view)>& write);

}  // namespace kelva_assets::preferences

template <>
struct kelva_base::json::Record<kelva_assets::preferences::HudPreferences> {
    using T = kelva_assets::preferences::HudPreferences;
    static constexpr std::string_view name = "HudPreferences";
    static constexpr auto fields = std::make_tuple(field("candle_mode", &T::candle_mode),
                                                   field("walk_mode", &T::walk_mode),
                                                   field("auto_defend", &T::auto_defend));
};
