#pragma once
// Whole-file reads and crash-safe replacement of files the program writes.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/utf8.hpp"

namespace kelva_base {

// The file's bytes, or nothing when it does not exist. A file larger than
// `max_bytes` is refused before it is read into memory. Errors carry the
// system's message only; callers add their own context.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path,
                                                       std::size_t max_bytes = std::size_t(-1));

// Writes `bytes` to a temporary file in the target's folder (unique per process
// and per write), flushes it to disk and renames it over the target, so a crash
// or a failed write never leaves a half-written file and the old content
// survives any failure. The folder must exist.
Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kelva_base
