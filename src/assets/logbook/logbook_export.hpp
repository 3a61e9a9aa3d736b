#pragma once
// The logbook export: reads every input, checks the document and only then
// writes "logbook/reader.logbook" (unchanged bytes leave the file alone).
#include <string_view>

#include "assets/logbook/logbook.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"

namespace kelva_assets::logbook {

inline constexpr std::string_view logbook_document_path = "logbook/reader.logbook";

// Resolved through the index; failures carry "logbook: {path}".
kelva_base::Result<std::vector<std::uint8_t>> read_logbook_original(const source::OriginalSource& source,
                                                                    std::string_view path);
kelva_base::Result<kelva_text::bitmap_font::Font> load_font(const source::OriginalSource& source, std::string_view path);

kelva_base::Result<LogbookArtwork> build_logbook(const source::OriginalSource& source);
kelva_base::Status export_logbook(const source::OriginalSource& source, source::ExportOutput& output);

}  // namespace kelva_assets::logbook
