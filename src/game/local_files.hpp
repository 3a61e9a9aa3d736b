#pragma once
// Reading and writing the program's own files in the local-state root. Every
// write goes to a temporary file in the same folder that is flushed and then
// renamed over the target, so a crash never leaves a half-written file; the
// install folder is never written.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kelva_game::local_files {

// The whole file; nothing when it does not exist; "reading {path}" on failure.
kelva_base::Result<std::optional<std::vector<std::uint8_t>>> read_file(const std::filesystem::path& path);

// Replaces the file whole, creating missing folders; "writing {path}" on failure.
kelva_base::Status write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Strict UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool valid_utf8(std::string_view text);

// `folder` made absolute with its nearest existing ancestor resolved; refused
// when it has a ".." component or lies inside the install (whole components).
kelva_base::Result<std::filesystem::path> check_outside_install(const std::filesystem::path& install_root,
                                                                const std::filesystem::path& folder);

}  // namespace kelva_game::local_files
