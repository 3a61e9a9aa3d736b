#pragma once
// Whether an install's folder tree holds its world textures only as the older
// "TEXTURE.n" files (and no "TEXQVB.n" bank at all).
#include <filesystem>

namespace olvex::import {

// Walks the folder at every depth (the folder itself followed even when it is a
// link, links below it not); unreadable entries are skipped.
bool has_texture_files_only(const std::filesystem::path& folder);

}  // namespace olvex::import
