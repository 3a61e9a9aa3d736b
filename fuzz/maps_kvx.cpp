// Map files end to end: container, metadata document, script listing, bytecode
// decoder, native hooks and locations. Any input must finish without a fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/json.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_listing.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"
#include "formats/import/kvx/kvx_script_header.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"

namespace {

olvex::import::vrel_def::VrelDef definitions() {
    using olvex::import::vrel_def::VrelFunction;
    using K = olvex::import::vrel_def::VrelFunctionKind;
    olvex::import::vrel_def::VrelDef d;
    d.functions = {VrelFunction{"NullFunction", K::Function, 0}, VrelFunction{"Addlog", K::Function, 1},
                   VrelFunction{"SMove", K::Task, 3},            VrelFunction{"ResetAllAction", K::Task, 0},
                   VrelFunction{"PlayAnimation", K::Task, 1},     VrelFunction{"Rnd", K::Function, 2}};
    d.flags = {{"Open", "bool", 0}};
    d.references = {"Health"};
    d.attributes = {"A0", "", "A2"};
    d.animations = {"idle"};
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto defs = definitions();
    if (size == 0) return 0;
    namespace kvx = olvex::import::kvx;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    if (data[0] & 1) {
        // The input as one script's bytecode.
        const std::uint32_t start = size > 1 ? data[1] % 8 : 0;
        (void)kvx::script_program::decode_script(input, start, defs);
        kvx::script::ScriptListing listing;
        listing.code = input;
        listing.strings = {"a", "b"};
        listing.definitions = &defs;
        kvx::script::list_script(listing, start);
        return 0;
    }
    kvx::KvxLog log;
    auto map = kvx::load_kvx(input, &log);
    if (!map.ok()) return 0;
    const auto doc = kvx::kvx_metadata(*map, (data[0] & 2) ? &defs : nullptr);
    (void)kelva_base::json::to_compact(doc);
    for (const auto& script : kvx::kvx_script_listing(*map, &defs)) {
        (void)kvx::script_program::decode_script(script.code, static_cast<std::uint32_t>(script.script_pc), defs);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        (void)kvx::script::decode_native_hook(*map, k, defs);
        (void)kvx::script::actor_locations(*map, k);
    }
    return 0;
}
