#include "vrel/program.hpp"

#include <array>

namespace kelva_vrel {

std::string_view operation_tag(const Operation& operation) {
    static constexpr std::array<std::string_view, std::variant_size_v<Operation>> kTags = {
        "call",  "object_call", "assign", "increment", "if",        "goto",        "end",       "gosub",      "return",
        "endint", "anchor",     "yield",  "task_stop", "task_pause", "task_resume", "script_rv", "unsupported"};
    return kTags[operation.index()];
}

}  // namespace kelva_vrel
