// The artwork documents read from bytes and checked as their loaders do:
// examine models, logbook, console paper, menu preferences and menu book. The first byte
// picks the document; a document that reads must write back to equal bytes
// after a second read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assets/console/console_artwork.hpp"
#include "assets/examine/examine_artwork.hpp"
#include "assets/logbook/logbook.hpp"
#include "assets/menu/book.hpp"
#include "assets/preferences/menu_preferences.hpp"
#include "base/json_record.hpp"

namespace {

template <class T, class Check>
void read_and_check(std::string_view text, Check check) {
    auto doc = kelva_base::json::read_document<T>(text);
    if (!doc) return;
    (void)check(*doc);
    const std::string once = kelva_base::json::to_compact(*doc);
    auto again = kelva_base::json::read_document<T>(once);
    // Non-finite floats are written as null, which does not read back.
    if (again && kelva_base::json::to_compact(*again) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace kelva_assets;
    switch (data[0] % 5) {
        case 0: read_and_check<examine::ExamineArtwork>(text, [](const auto& d) { return d.validate(); }); break;
        case 1: read_and_check<logbook::LogbookArtwork>(text, [](const auto& d) { return logbook::validate(d); }); break;
        case 2: read_and_check<console::ConsoleArtwork>(text, [](const auto& d) { return d.validate(); }); break;
        case 4: read_and_check<menu::MenuAsset>(text, [](const auto& d) { return menu::validate_menu(d); }); break;
        default:
            read_and_check<preferences::MenuPreferences>(
                text, [](const auto& d) { return preferences::parse_menu_preferences(d); });
            break;
    }
    return 0;
}
