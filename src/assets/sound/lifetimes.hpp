#pragma once
// How long a dialogue line's text and voice last, in the game's 32-bit
// arithmetic (its wrap kept), or why a line cannot be timed.
#include <cstdint>

#include "base/error.hpp"
#include "formats/import/ykd.hpp"

namespace kelva_assets::sound {

using DialogueLineSource = olvex::import::ykd::YkdEntry;

// voice false: 15 per text byte; voice true: the sample in 1/256 seconds.
kelva_base::Result<std::int32_t> export_dialogue_voice(const DialogueLineSource& entry, bool voice);

}  // namespace kelva_assets::sound
