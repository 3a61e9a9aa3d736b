#pragma once
// The walk both the install index and the art scan make: iterative (a deep
// tree cannot exhaust the stack), no links followed, every folder's entries in
// raw-name byte order so the same tree is always met in the same order.
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "base/error.hpp"

namespace kelva_assets::source {

enum class WalkErrors { Fail, Skip };

// "{path}: {error}", the failure of a file system call on `path`.
kelva_base::Error path_error(const std::filesystem::path& path, const std::error_code& ec);

// A folder's entries in raw-name byte order, or "{folder}: {error}".
kelva_base::Result<std::vector<std::filesystem::directory_entry>> sorted_listing(const std::filesystem::path& folder);

// Calls `visit` with every regular file below `root`. With Fail, a folder that
// cannot be listed or an entry whose type cannot be read ends the walk with
// "{path}: {error}"; with Skip it is passed over.
kelva_base::Status walk_regular_files(const std::filesystem::path& root, WalkErrors errors,
                                      const std::function<void(const std::filesystem::path&)>& visit);

}  // namespace kelva_assets::source
