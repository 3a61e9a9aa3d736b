#pragma once
// Builds the console's artwork from the install and writes
// "console/paper.console". Rebuilt on every run; equal bytes leave the file.
#include <filesystem>
#include <string_view>

#include "assets/console/console_artwork.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/install_source.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"

namespace kelva_assets::console {

inline constexpr std::string_view paper_document_path = "console/paper.console";

// Reads and checks everything before the one write.
kelva_base::Result<ConsoleArtwork> build_console_art(const source::OriginalSource& install);
kelva_base::Status write_console_art(const source::OriginalSource& install, source::ExportOutput& output);
kelva_base::Status export_console_art(const install::GameInstall& install, const std::filesystem::path& cache);

}  // namespace kelva_assets::console
