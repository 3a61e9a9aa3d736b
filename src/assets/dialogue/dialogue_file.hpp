#pragma once
// An opened dialogue file and its lines by label, and the hexadecimal label
// text that names a line's cache files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/hud_export/ykd_index.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"

namespace kelva_assets::dialogue {

struct DialogueFile {
    source::OriginalRangeReader reader;
    std::vector<olvex::import::ykd::YkdIndexEntry> entries;
    std::string name;
};

// The file's index is read at once; "{name}: dialogue directory" over its failure.
kelva_base::Result<DialogueFile> open_dialogue_file(const source::OriginalSource& source, std::string_view name);

// A label's four bytes, first byte lowest, as one number.
std::uint32_t label_number(const olvex::import::ykd::Label& label);
olvex::import::ykd::Label label_bytes(std::uint32_t label);

// The first line whose label equals `label` with A-Z folded on both sides;
// "{name}: dialogue label {label lower-cased}" when none has it, or over the
// member's read failure.
kelva_base::Result<olvex::import::ykd::YkdEntry> dialogue_label(DialogueFile& file, std::uint32_t label);

// Two lower-case hexadecimal digits per byte, in order.
std::string hex_label(std::span<const std::uint8_t> bytes);

}  // namespace kelva_assets::dialogue
