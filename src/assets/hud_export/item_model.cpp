#include "assets/hud_export/item_model.hpp"

#include <fmt/format.h>

#include "assets/source/original_source.hpp"

namespace kelva_assets::hud_export {

kelva_base::Result<const olvex::import::rob::RobSegment*> find_item_model(
    std::span<const olvex::import::rob::RobSegment> segments, std::int64_t item, std::string_view key,
    const std::optional<std::string>& model_file) {
    if (!model_file) return kelva_base::Error(fmt::format("item {}: {} absent", item, key));
    const std::string stem = source::file_stem(*model_file);
    for (const auto& segment : segments)
        if (source::file_stem(olvex::import::rob::segment_name(segment)) == stem) return &segment;
    return kelva_base::Error(fmt::format("item {}: {} {}: ROB model {} absent", item, key, *model_file, stem));
}

}  // namespace kelva_assets::hud_export
