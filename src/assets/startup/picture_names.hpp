#pragma once
// Names of the cached start-up and loading-screen pictures.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/source/cache_output.hpp"

namespace kelva_assets::startup {

// "system/{stem}.gxa" (A-Z folded, stem of letters, digits and "_") with a
// frame up to 65535 gives "overlay/{stem lower-cased}-{frame:02}.png".
std::optional<std::string> overlay_picture_name(std::string_view path, std::uint32_t frame);
// The same picture's sub-frame: "overlay/{stem}-{frame:02}+{sub}.png".
std::optional<std::string> overlay_frame_picture_name(std::string_view path, std::uint32_t frame, std::uint32_t sub_frame);

// True at the first "{folder}/splash-{n:02}.png" (respectively
// "splash-dos-{n:02}.png") missing for n in [first, end).
bool any_splash_missing(const source::ExportOutput& output, std::string_view folder, std::uint32_t first, std::uint32_t end);
bool any_dos_splash_missing(const source::ExportOutput& output, std::string_view folder, std::uint32_t first,
                            std::uint32_t end);

}  // namespace kelva_assets::startup
