#pragma once
// Reader of the script language's definition file (vrel386/VREL386.DEF): the
// native functions, script flags, reference names and the auto-numbered
// attribute and animation names that scripts refer to by number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace olvex::import::vrel_def {

enum class VrelFunctionKind : std::uint8_t { Task = 0, Multitask = 1, Function = 2 };

struct VrelFunction {
    std::string name;
    VrelFunctionKind kind = VrelFunctionKind::Function;
    std::uint8_t parameter_count = 0;
    bool operator==(const VrelFunction&) const = default;
};

struct VrelFlag {
    std::string name;
    std::string type_name;  // as written: "flipflop", "number" or "bool" in any case
    std::int32_t initial_value = 0;
    bool operator==(const VrelFlag&) const = default;
};

// Every list is numbered from 0 by position. functions[0] is always the
// built-in "NullFunction", so the first declared function is number 1.
struct VrelDef {
    std::vector<VrelFunction> functions;
    std::vector<VrelFlag> flags;
    std::vector<std::string> references;
    std::vector<std::string> attributes;
    std::vector<std::string> animations;
    bool operator==(const VrelDef&) const = default;
};

// Reads the whole file's text. At the first bad line the error's message is the
// line's message (e.g. "flags line 7: unknown type word"), and no record is given.
kelva_base::Result<VrelDef> parse_vrel_def(std::string_view text);

}  // namespace olvex::import::vrel_def
