// Feeds arbitrary bytes to the HUD document reader: no crash; a document that
// reads is written again and reads back equal, to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/hud/hud_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace json = kelva_base::json;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = json::read_document<kelva_assets::hud::HudAsset>(text);
    if (!first) return 0;
    const std::string written = json::to_compact(*first);
    auto second = json::read_document<kelva_assets::hud::HudAsset>(written);
    if (!second || !(*second == *first) || json::to_compact(*second) != written) std::abort();
    return 0;
}
