#include "assets/preferences/hud_preferences.hpp"

#include "assets/hud/hud_records.hpp"

namespace kelva_assets::preferences {

using kelva_base::Error;
using kelva_base::Result;

namespace {

std::string warning(const Error& error) { return "hud: " + error.chained(); }

}  // namespace

Result<HudPreferences> read_hud_preferences(std::string_view text) {
    auto read = kelva_base::json::read_document<HudPreferences>(text);
    if (!read) return read.error().to_error();
    return read.value();
}

std::string hud_preferences_json(const HudPreferences& preferences) { return kelva_base::json::to_pretty(preferences); }

HudPreferences hud_document_preferences(const kelva_assets::hud::HudAsset& hud) {
    return {hud.candle_mode, hud.walk_mode, hud.auto_defend};
}

HudPreferencesChoice choose_hud_preferences(const Result<std::optional<std::string>>& file,
                                            const HudPreferences& document) {
    if (!file) return {document, warning(file.error())};
    if (!file.value()) return {document, std::nullopt};
    auto read = read_hud_preferences(*file.value());
    if (!read) return {document, warning(read.error())};
    // The file's values are taken together or not at all.
    if (read.value().candle_mode > 2)
        return {document, warning(Error("local HUD preferences: candle_mode must be 0, 1 or 2"))};
    return {read.value(), std::nullopt};
}

std::optional<std::string> save_hud_preferences(const HudPreferences& preferences,
                                                const std::function<kelva_base::Status(std::string_view)>& write) {
    if (auto written = write(hud_preferences_json(preferences)); !written) return warning(written.error());
    return std::nullopt;
}

}  // namespace kelva_assets::preferences
