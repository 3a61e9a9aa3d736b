#pragma once
// Finding an item's model among the segments of a model archive.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::hud_export {

// The first segment whose upper-cased stem equals the file's upper-cased stem;
// "item {}: {} absent" without a file name, "item {}: {} {}: ROB model {} absent"
// when no segment matches.
kelva_base::Result<const olvex::import::rob::RobSegment*> find_item_model(
    std::span<const olvex::import::rob::RobSegment> segments, std::int64_t item, std::string_view key,
    const std::optional<std::string>& model_file);

}  // namespace kelva_assets::hud_export
