#pragma once
// COMBAT.INI's attack, defence and taunt sections turned into the combat
// records of a scripts document.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/script/combat.hpp"
#include "assets/script/scripts_document.hpp"
#include "base/error.hpp"
#include "formats/import/menu_ini/combat_ini.hpp"

namespace kelva_assets::script::combat {

namespace ini = olvex::import::menu_ini;

Motion motion_from_attack(const ini::CombatAttack& section, std::uint32_t number);
kelva_base::Result<Attacks> export_attacks(const std::map<std::uint32_t, ini::CombatAttack>& sections);
kelva_base::Result<Defenses> export_defenses(const std::map<std::uint32_t, ini::CombatDefend>& sections);

// The first `count` of a combo's three references, each required.
kelva_base::Result<std::vector<std::uint32_t>> attack_list(std::string_view label,
                                                           const std::array<std::optional<std::uint32_t>, 3>& values,
                                                           std::uint32_t count);
kelva_base::Result<std::vector<CombatTaunt>> taunt_list(std::string_view owner, std::uint32_t first_taunt,
                                                        std::uint8_t count, std::uint32_t max_taunts,
                                                        const std::map<std::uint32_t, ini::CombatTaunt>& taunts);

}  // namespace kelva_assets::script::combat
