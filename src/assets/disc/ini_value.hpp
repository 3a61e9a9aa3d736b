#pragma once
// One key of an INI text, looked up by section and key: the shared lookup of
// callers that need only a few values. Scans from the top on every call.
#include <optional>
#include <string_view>

namespace kelva_assets::disc {

// The first line of the section (ASCII case-insensitive names, headers
// trimmed inside their brackets) whose key matches; its value, trimmed, as a
// view into `text`. No comments: text after a value belongs to it. An empty
// value is an empty view, unlike a missing key.
std::optional<std::string_view> ini_value(std::string_view text, std::string_view section, std::string_view key);

}  // namespace kelva_assets::disc
