#pragma once
// Install files by the names the game's data uses: the registry filled from
// the install index, and the same table filled by walking an art folder.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/source/original_source.hpp"
#include "formats/import/original_registry/original_registry.hpp"

namespace kelva_assets::source {

using olvex::import::original_registry::classify_original;
using olvex::import::original_registry::OriginalFileKind;
using olvex::import::original_registry::OriginalRegistry;
using olvex::import::original_registry::preferred_registered;
using olvex::import::original_registry::register_original;
using olvex::import::original_registry::RegisteredOriginal;
using olvex::import::original_registry::resolve_installed_bank;

inline std::optional<OriginalFileKind> install_file_kind(std::string_view path) { return classify_original(path); }

// Every entry of a known kind, registered in index (key) order under its index name.
OriginalRegistry registry_from_index(const std::vector<SourceEntry>& entries);

// Every regular file below `root` (no links followed, each folder in name
// order, unreadable entries skipped) of a known kind, with paths on the host.
OriginalRegistry scan_art_sources(const std::filesystem::path& root);

// The art-folder walk's filter: a folder below the walk's root named "fxart"
// (when `skip_fxart`) or "3dart" (otherwise), A-Z folded, is neither reported
// nor entered. The root itself is always reported.
bool skip_art_folder(bool skip_fxart, const std::filesystem::path& root, const std::filesystem::path& entry,
                     bool is_folder);

}  // namespace kelva_assets::source
