#pragma once
// The actors' script header records (RAHD): each actor's native hook (one call
// kept in RAHK) and its location records (RALC).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"

namespace olvex::import::kvx::script {

using Call = script_program::Call;
using Location = std::array<std::int32_t, 3>;

// Nothing when the actor has no hook; errors read "actor header {k} native hook: {cause}".
kelva_base::Result<std::optional<Call>> decode_native_hook(const KvxMap& map, std::size_t actor,
                                                           const script_program::ScriptDefinitions& definitions);

// The actor's location records in order (possibly none).
kelva_base::Result<std::vector<Location>> actor_locations(const KvxMap& map, std::size_t actor);

}  // namespace olvex::import::kvx::script
