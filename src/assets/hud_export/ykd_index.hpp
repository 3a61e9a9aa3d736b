#pragma once
// Dialogue files read in pieces: the footer and index table once, then single
// members on demand, so a large file is never loaded whole.
#include <cstddef>
#include <vector>

#include "assets/source/range_reader.hpp"
#include "formats/import/error.hpp"
#include "formats/import/ykd.hpp"

namespace kelva_assets::hud_export {

using olvex::import::ykd::YkdIndexEntry;

// The index table in file order; every payload is checked to end within the file.
olvex::OlvexResult<std::vector<YkdIndexEntry>> read_ykd_index(source::OriginalRangeReader& reader);

// Member `index` of the table, parsed.
olvex::OlvexResult<olvex::import::ykd::YkdEntry> read_ykd_member(const std::vector<YkdIndexEntry>& entries,
                                                                 source::OriginalRangeReader& reader, std::size_t index);

}  // namespace kelva_assets::hud_export
