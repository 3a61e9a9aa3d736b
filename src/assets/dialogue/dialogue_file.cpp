#include "assets/dialogue/dialogue_file.hpp"

#include "formats/import/ini_text.hpp"

namespace kelva_assets::dialogue {

using kelva_base::Error;
using kelva_base::Result;
namespace ykd = olvex::import::ykd;

namespace {

std::uint8_t fold(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c; }

ykd::Label folded(ykd::Label label) {
    for (auto& c : label) c = fold(c);
    return label;
}

}  // namespace

Result<DialogueFile> open_dialogue_file(const source::OriginalSource& source, std::string_view name) {
    KELVA_TRY_ASSIGN(auto reader, source::open_original_range_reader(source, name));
    auto entries = hud_export::read_ykd_index(reader);
    if (!entries) return entries.error().to_error().context(std::string(name) + ": dialogue directory");
    return DialogueFile{std::move(reader), std::move(entries).value(), std::string(name)};
}

std::uint32_t label_number(const ykd::Label& label) {
    return std::uint32_t(label[0]) | std::uint32_t(label[1]) << 8 | std::uint32_t(label[2]) << 16 |
           std::uint32_t(label[3]) << 24;
}

ykd::Label label_bytes(std::uint32_t label) {
    return {static_cast<std::uint8_t>(label), static_cast<std::uint8_t>(label >> 8),
            static_cast<std::uint8_t>(label >> 16), static_cast<std::uint8_t>(label >> 24)};
}

Result<ykd::YkdEntry> dialogue_label(DialogueFile& file, std::uint32_t label) {
    // Stored labels are folded too: a line written in capitals is still found.
    const ykd::Label wanted = folded(label_bytes(label));
    const std::string shown = olvex::import::ini_text::utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(wanted.data()), wanted.size()));
    const std::string message = file.name + ": dialogue label " + shown;
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
        if (folded(file.entries[i].label) != wanted) continue;
        auto member = hud_export::read_ykd_member(file.entries, file.reader, i);
        if (!member) return member.error().to_error().context(message);
        return std::move(member).value();
    }
    return Error(message);
}

std::string hex_label(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

}  // namespace kelva_assets::dialogue
