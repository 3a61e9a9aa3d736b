// Feeds arbitrary bytes to the scripts document reader and its check: no crash;
// a document that reads is written again and reads back equal, and its check
// gives the same verdict both times.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/script/scripts_document.hpp"

namespace script = kelva_assets::script;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = script::scripts_from_bytes(text);
    if (!doc) return 0;
    const bool valid = script::validate_system_settings(*doc).ok();
    auto back = script::scripts_from_bytes(script::scripts_text(*doc));
    if (!back || !(*back == *doc)) std::abort();
    if (script::validate_system_settings(*back).ok() != valid) std::abort();
    return 0;
}
