#pragma once
// The script definition a world's programs are checked against: native
// functions by position, global flags, addressable actor properties and
// attribute names.
#include <cstdint>
#include <string>
#include <vector>

#include "vrel/program.hpp"

namespace kelva_vrel {

struct Function {
    FunctionId name{};
    std::uint8_t param_count = 0;
    CallKind kind = CallKind::Function;
    bool operator==(const Function&) const = default;
};

struct Flag {
    std::string name;
    std::string flag_type;  // the word as the definition file spells it
    std::int32_t initial_value = 0;
    bool operator==(const Flag&) const = default;
};

struct Definition {
    std::vector<Function> functions;
    std::vector<Flag> flags;
    std::vector<ReferenceId> references;
    std::vector<std::string> attributes;
    bool operator==(const Definition&) const = default;
};

}  // namespace kelva_vrel
