#pragma once
// The sound side of the cache export: the whole sound bank, and one dialogue
// line named by either of its cache files.
#include <filesystem>
#include <string_view>

#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"

namespace kelva_assets::scene {

// Indexes the install and writes the bank into the cache folder.
kelva_base::Status export_sound_bank(const std::filesystem::path& install_root, const std::filesystem::path& cache_root);

// `path` is "dialogue/{8 lower-case hex digits}.wav" or ".dialogue"; both files
// of that line are written either way.
kelva_base::Status export_dialogue_cache(const source::OriginalSource& install, std::string_view path,
                                         source::ExportOutput& output);

}  // namespace kelva_assets::scene
