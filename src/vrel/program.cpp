#include "vrel/program.hpp"

#include "formats/import/kvx/kvx_script_json.hpp"

namespace kelva_vrel {

std::string_view operation_tag(const Operation& operation) {
    // The texts the JSON form tags operations with.
    static_assert(decoded::json_form::kOperationVariants.size() == std::variant_size_v<Operation>);
    return decoded::json_form::kOperationVariants[operation.index()].wire;
}

}  // namespace kelva_vrel
