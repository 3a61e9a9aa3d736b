#include "assets/script/scripts_document.hpp"

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "base/digest.hpp"
#include "vrel/names.hpp"
#include "vrel/validation.hpp"

namespace kelva_assets::script {

namespace json = kelva_base::json;
using kelva_base::Error;

json::Result<Scripts> scripts_from_bytes(std::string_view bytes) { return json::read_document<Scripts>(bytes); }

std::string scripts_text(const Scripts& scripts) { return json::to_compact(scripts); }

namespace {

template <class... T>
void group(json::Writer& w, const T&... values) {
    w.begin_array();
    (json::write(w, values), ...);
    w.end_array();
}

}  // namespace

std::string identity_text(const Scripts& s) {
    json::Writer w;
    w.begin_array();
    json::write(w, s.version);
    group(w, s.combat_attacks, s.combat_defenses, s.weapons);
    group(w, s.in_combat_threshold, s.lineup_distance, s.view_distance);
    json::write(w, s.texture_frames);
    group(w, s.non_engaged_spacing, s.node_timer, s.combat_clank_effects);
    json::write(w, s.clock);
    json::write(w, s.updates);
    json::write(w, s.camera);
    json::write(w, s.dialogue);
    json::write(w, s.player_distance_override);
    json::write(w, s.actor_pool_capacity);
    json::write(w, s.world);
    json::write(w, s.definition);
    group(w, s.actors, s.shells);
    json::write(w, s.instances);
    json::write(w, s.unsupported);
    w.end_array();
    return w.take();
}

kelva_base::Result<std::string> content_identity(const Scripts& scripts) {
    // The writer cannot fail on these records: every float of them is written
    // (non-finite ones as null) and every text is UTF-8 checked on the way in.
    const std::string text = identity_text(scripts);
    return kelva_base::blake3_hex(kelva_base::as_bytes(text));
}

kelva_base::Status validate_system_settings(const Scripts& s) {
    const std::uint32_t world = s.world;
    if (s.version != kScriptsVersion)
        return Error(fmt::format("world {}: script schema {} unsupported; re-export the world", world, s.version));
    if (auto ok = check_clock_settings(s.clock); !ok) return ok.error().context(fmt::format("world {} script clock", world));
    if (auto ok = check_dialogue_settings(s.dialogue); !ok)
        return ok.error().context(fmt::format("world {} script dialogue", world));
    if (static_cast<std::int32_t>(s.actor_pool_capacity) < 10)
        return Error(fmt::format("world {}: invalid script actor pool capacity {}", world, s.actor_pool_capacity));
    KELVA_TRY_ASSIGN(const std::string id, content_identity(s));
    if (id != s.content_id) return Error(fmt::format("world {}: script content identity mismatch; re-export the world", world));
    const auto& functions = s.definition.functions;
    if (functions.empty() || kelva_vrel::raw(functions.front().name) != 0 || functions.front().param_count != 0)
        return Error(fmt::format("world {}: null function metadata absent", world));
    for (const auto& [name, actor] : s.actors) {
        const std::uint8_t taunts = actor.attributes.bytes[85];
        if (actor.combat_taunts.size() != taunts)
            return Error(fmt::format("world {} actor {}: incomplete combat taunts, expected {}", world, name, taunts));
        bool locals_ok = actor.instance_variables.size() == actor.instances;
        for (const auto& locals : actor.instance_variables)
            locals_ok = locals_ok && locals.size() == actor.program.variables.size();
        if (!locals_ok) return Error(fmt::format("world {} actor {}: incomplete instance locals", world, name));
        if (actor.native_hook) {
            if (auto ok = kelva_vrel::validate_native_hook(actor.program, *actor.native_hook, s.definition); !ok)
                return ok.error().context(fmt::format("world {} actor {} native hook", world, name));
        }
        // The structure first, then the calls, flags and references.
        auto program_ok = kelva_vrel::validate_declarations(actor.program, s.definition);
        if (!program_ok) return program_ok.error().context(fmt::format("world {} actor {} script", world, name));
    }
    return {};
}

}  // namespace kelva_assets::script
