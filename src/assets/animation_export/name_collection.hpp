#pragma once
// The two name-gathering steps of the animation export.
#include <cstdint>
#include <set>
#include <string>

#include "formats/import/ini_text.hpp"
#include "formats/import/kvx/kvx_container.hpp"

namespace kelva_assets::animation_export {

// Section code 17 holds the script actors: every record of every such
// section, in map order, goes to the visitor; other sections add nothing.
inline constexpr std::uint32_t kScriptActorSection = 17;

template <class Visitor>
void collect_script_actor_names(const olvex::import::kvx::KvxMap& map, Visitor&& visit) {
    for (const auto& section : map.sections) {
        if (static_cast<std::uint32_t>(section.kind) != kScriptActorSection) continue;
        if (const auto* records = section.records_as<olvex::import::kvx::MpobRecord>())
            for (const auto& record : *records) visit(record);
    }
}

// Names of the records whose kind value is 2 or more, A-Z lower-cased, into the set.
template <class Records, class KindOf, class NameOf>
void collect_lowercase_model_names(const Records& records, KindOf kind_of, NameOf name_of, std::set<std::string>& names) {
    for (const auto& record : records) {
        if (static_cast<std::uint32_t>(kind_of(record)) < 2) continue;
        names.insert(olvex::import::ini_text::ascii_lower(name_of(record)));
    }
}

}  // namespace kelva_assets::animation_export
