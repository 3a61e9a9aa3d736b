// Dialogue files read in pieces over an in-memory install: the index, every
// member, and the label lookup must fail cleanly on any bytes, and a member
// read on demand must equal the same member of the whole-file reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/dialogue/dialogue_file.hpp"
#include "assets/hud_export/ykd_index.hpp"
#include "formats/import/ykd.hpp"
#include "one_file_install.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kelva_fuzz::OneFileInstall source("speech/ENGLISH.YKD", std::vector<std::uint8_t>(data, data + size));
    auto file = kelva_assets::dialogue::open_dialogue_file(source, "SPEECH/english.ykd");
    if (!file) return 0;
    const auto whole = olvex::import::ykd::parse_ykd({data, size});
    for (std::size_t i = 0; i <= file->entries.size(); ++i) {
        auto member = kelva_assets::hud_export::read_ykd_member(file->entries, file->reader, i);
        if (i == file->entries.size() && member) std::abort();
        if (member && whole && !(whole->entries[i] == *member)) std::abort();
    }
    for (const auto& e : file->entries) (void)kelva_assets::dialogue::dialogue_label(*file, kelva_assets::dialogue::label_number(e.label));
    return 0;
}
