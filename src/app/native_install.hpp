#pragma once
// Install resolution for a run: the --install value or SALTMERE_DIR, else the remembered folder
// in "install.json", else discovery. The picker's accepted folder is remembered there.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace kelva_app::native_install {

// The remembered folder: absent (no file), a folder, or a failure.
kelva_base::Result<std::optional<std::filesystem::path>> read_remembered_folder(const std::filesystem::path& file);

kelva_base::Result<std::filesystem::path> locate_install(const std::optional<std::filesystem::path>& explicit_folder,
                                                         const std::filesystem::path& remembered_file);

// Resolves the typed folder, checks where install.json goes, and remembers the install root there.
kelva_base::Result<std::filesystem::path> accept_folder(const std::string& path, const std::filesystem::path& remembered_file);

// The document install.json holds: one JSON string, nothing around it.
kelva_base::Result<std::string> encode_remembered(const std::filesystem::path& root);
kelva_base::Result<std::string> decode_remembered(std::string_view bytes);

}  // namespace kelva_app::native_install

namespace kelva_app::launch {

// The install root for a run, from the install option (or SALTMERE_DIR when it is absent).
// Logs "game files: ..." or "game files not found: ...".
kelva_base::Result<std::filesystem::path> resolve_install(const std::optional<std::filesystem::path>& install_option);

}  // namespace kelva_app::launch
