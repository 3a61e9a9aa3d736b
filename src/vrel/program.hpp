#pragma once
// The compiled form of one actor script as the cache keeps it and the script
// machine runs it: steps keyed by the byte position of their instruction.
//
// The records are the decoder's family; a call here holds the native function it
// runs as its table number, where the decoder's holds the name.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/import/kvx/kvx_script_program.hpp"
#include "vrel/names.hpp"

namespace kelva_vrel {

namespace decoded = olvex::import::kvx::script_program;

using decoded::Boxed;
using CallKind = decoded::CallKind;
using Object = decoded::Object;
using Place = decoded::Place;

using Value = decoded::BasicValue<FunctionId>;
using Call = decoded::BasicCall<FunctionId>;
using Formula = decoded::BasicFormula<FunctionId>;
using Condition = decoded::BasicCondition<FunctionId>;

namespace op {
using CallOp = decoded::op::BasicCallOp<FunctionId>;
using ObjectCall = decoded::op::BasicObjectCall<FunctionId>;
using Assign = decoded::op::BasicAssign<FunctionId>;
using If = decoded::op::BasicIf<FunctionId>;
using decoded::op::Anchor;
using decoded::op::End;
using decoded::op::Endint;
using decoded::op::Gosub;
using decoded::op::Goto;
using decoded::op::Increment;
using decoded::op::Return;
using decoded::op::ScriptRv;
using decoded::op::TaskPause;
using decoded::op::TaskResume;
using decoded::op::TaskStop;
using decoded::op::Unsupported;
using decoded::op::Yield;
}  // namespace op

using Operation = decoded::BasicOperation<FunctionId>;
using Step = decoded::BasicStep<FunctionId>;

struct Program {
    std::uint32_t version = 0;
    std::uint32_t entry = 0;
    std::vector<std::int32_t> variables;
    std::vector<std::string> strings;
    std::map<std::uint32_t, Step> steps;
    bool operator==(const Program&) const = default;  // deep: values own their calls
};

inline constexpr std::uint32_t kProgramVersion = 4;

}  // namespace kelva_vrel
