// Feeds arbitrary bytes to the animations document reader, its checks and the
// metadata lookups: no crash, and a document that reads writes back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/animation/animations.hpp"
#include "assets/animation/lookups.hpp"

namespace anim = kelva_assets::animation;
namespace json = kelva_base::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = anim::animations_from_bytes(text);
    if (!doc) return 0;
    (void)anim::check_schema(*doc);
    const bool valid = anim::validate(*doc).ok();
    // Non-finite floats are written as null, which reads as no radius or fails
    // as a vector component; a valid document's text must read back and write
    // the same text again.
    if (valid) {
        const std::string once = anim::animations_text(*doc);
        auto back = anim::animations_from_bytes(once);
        if (!back || back->models != doc->models || anim::animations_text(*back) != once) std::abort();
    }
    const json::Value* actors = doc->metadata.is_object() ? doc->metadata.find("actors") : nullptr;
    if (actors && actors->is_array()) {
        for (const auto& actor : actors->as_array()) {
            const json::Value* name = actor.is_object() ? actor.find("script_name") : nullptr;
            const std::string script(name && name->is_string() ? name->as_string() : std::string_view("X"));
            for (std::uint32_t f : {0u, 1u, 7u, 0xFFFFFFFFu}) (void)anim::metadata_raan_entry(*doc, script, f);
            (void)anim::metadata_raex(*doc, script);
            (void)anim::anim_control_prefix(*doc, script);
            (void)anim::raex_texture_id(actor);
        }
    }
    for (std::uint64_t p : {0ull, 1ull, 5ull}) (void)anim::metadata_mpob_object(*doc, p, 2);
    return 0;
}
