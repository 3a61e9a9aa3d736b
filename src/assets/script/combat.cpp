#include "assets/script/combat.hpp"

namespace kelva_assets::script::combat {

kelva_base::json::Result<Weapons> read_weapons(std::string_view text) {
    return kelva_base::json::read_document<Weapons>(text);
}

kelva_base::json::Result<Attacks> read_attacks(std::string_view text) {
    return kelva_base::json::read_document<Attacks>(text);
}

kelva_base::json::Result<Defenses> read_defenses(std::string_view text) {
    return kelva_base::json::read_document<Defenses>(text);
}

}  // namespace kelva_assets::script::combat
