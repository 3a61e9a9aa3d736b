#pragma once
// The model visibility tree of a world from its parsed PVO octree.
#include <string_view>
#include <vector>

#include "assets/player_export/collision.hpp"
#include "base/error.hpp"
#include "formats/import/pvo.hpp"

namespace kelva_assets::player_export {

// One node per octree node in file order: children by node index, objects from
// the node's leaf list (its ranges taken last to first). `label` names the file.
kelva_base::Result<std::vector<VisibilityNode>> visibility_nodes(std::string_view label,
                                                                 const olvex::import::pvo::Pvo& octree);

}  // namespace kelva_assets::player_export
