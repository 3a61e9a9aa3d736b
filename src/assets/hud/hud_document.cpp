#include "assets/hud/hud_document.hpp"

#include "base/digest.hpp"

namespace kelva_assets::hud {

kelva_base::Result<HudAsset> read_hud_document(std::string_view bytes) {
    auto read = kelva_base::json::read_document<HudAsset>(bytes);
    if (!read) return read.error().to_error();
    return std::move(read).value();
}

kelva_base::Result<HudAsset> load_hud_document(std::string_view bytes) {
    auto read = kelva_base::json::read_document<HudAsset>(bytes);
    if (!read) return kelva_base::Error("HUD cache invalid; re-export installed HUD data: " + read.error().text());
    return std::move(read).value();
}

std::string hud_json(const HudAsset& hud) { return kelva_base::json::to_compact(hud); }

std::string hud_identity(const HudAsset& hud) { return kelva_base::blake3_hex(kelva_base::as_bytes(hud_json(hud))); }

}  // namespace kelva_assets::hud
