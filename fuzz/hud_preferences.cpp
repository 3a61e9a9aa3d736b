// Feeds arbitrary text to the local HUD preference reader and the choice
// against the document's values: no crash; the values are the file's only
// when it reads with a candle mode of 0 to 2, and its pretty form reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/preferences/hud_preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace prefs = kelva_assets::preferences;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const prefs::HudPreferences document{1, true, false};
    const auto choice = prefs::choose_hud_preferences(std::optional<std::string>(text), document);
    auto read = prefs::read_hud_preferences(text);
    const bool usable = read && read.value().candle_mode <= 2;
    if (usable != !choice.warning) std::abort();
    if (!usable && !(choice.values == document)) std::abort();
    if (read && !(prefs::read_hud_preferences(prefs::hud_preferences_json(read.value())).value() == read.value()))
        std::abort();
    return 0;
}
