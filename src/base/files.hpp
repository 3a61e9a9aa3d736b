#pragma once
// Whole-file reads and crash-safe replacement of files the program writes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/utf8.hpp"

namespace kelva_base {

// Opens a file for reading, or nothing when it does not exist (or a file
// stands where the path needs a folder). The open never
// blocks (a FIFO would stall a plain open until a writer comes) and anything but
// a regular file is refused, so every reader of a local file goes through here.
// The caller owns and closes the returned descriptor. Errors carry the system's
// message only; callers add their own context.
Result<std::optional<int>> open_regular_file(const std::filesystem::path& path);

// The file's bytes, or nothing when it does not exist; opened as above. A file
// larger than `max_bytes` is refused before it is read into memory.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path,
                                                       std::size_t max_bytes = std::size_t(-1));

// Writes `bytes` to a temporary file in the target's folder (unique per process
// and per write), flushes it to disk and renames it over the target, so a crash
// or a failed write never leaves a half-written file and the old content
// survives any failure. The folder must exist.
Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// "tmp-{pid}-{n}": n counts every call in the process, so two threads (or two
// writes within one clock tick) never share a temporary name.
std::string unique_temp_suffix();

// The two halves of a replacement, for callers that name their own temporary
// file and report each stage apart. `write_new_file` creates the file
// exclusively, writes and flushes it, and removes it again on failure;
// `rename_over` renames it over the target and removes it when that fails.
Status write_new_file(const std::filesystem::path& path, std::string_view bytes);
Status rename_over(const std::filesystem::path& temp, const std::filesystem::path& target);

// Fills `out` with the bytes from `offset` of a regular file. A file that ends
// early fails with "unexpected end of file".
Status read_file_range(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> out);

}  // namespace kelva_base
