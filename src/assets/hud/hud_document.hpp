#pragma once
// Reading and writing the whole HUD document ("hud/overlay.hud"), and the
// identity of its installed content that saved sessions compare against.
#include <string>
#include <string_view>

#include "assets/hud/hud_records.hpp"
#include "base/error.hpp"

namespace kelva_assets::hud {

// The document's shape only; values are checked by their consumers.
kelva_base::Result<HudAsset> read_hud_document(std::string_view bytes);
// The HUD loader's reading: a reader error becomes the load failure that asks
// for a new export of the HUD data.
kelva_base::Result<HudAsset> load_hud_document(std::string_view bytes);
// Compact JSON: declared member order, maps by key, every member written.
std::string hud_json(const HudAsset& hud);
// BLAKE3 of hud_json, 64 lowercase hex digits.
std::string hud_identity(const HudAsset& hud);

}  // namespace kelva_assets::hud
