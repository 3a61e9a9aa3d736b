#pragma once
// Scripts as readable text: one line per statement with its byte offset and block
// depth. The listing reads the bytecode on its own and is forgiving: it prints what
// it can and reports only truncation, unknown opcodes and runaway nesting.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/import/vrel_def.hpp"

namespace olvex::import::kvx::script {

using Bytes = std::span<const std::uint8_t>;
using ScriptDefinitions = olvex::import::vrel_def::VrelDef;

struct ListingLine {
    std::string text;
    std::uint64_t offset = 0;
    std::uint32_t depth = 0;
    bool operator==(const ListingLine&) const = default;
};

struct ScriptListing {
    std::vector<ListingLine> lines;
    Bytes code;
    std::vector<std::string> strings;
    std::size_t position = 0;
    const ScriptDefinitions* definitions = nullptr;
    std::uint32_t depth = 0;
    std::uint32_t nesting = 0;  // operand recursion guard (inline ifs, call arguments)
    std::uint64_t reads = 0;    // bytes read so far, re-reads included
};

enum class TextMode : std::uint8_t { Statement, ConditionLeft, ConditionRight, Argument, FormulaOperand };

struct CallContext {
    std::string_view function;
    std::size_t argument_index = 0;
};

inline constexpr const char* kUnexpectedEnd = "unexpected end of script";
// Inline ifs and call arguments nested deeper than this are refused instead of
// exhausting the stack; block ifs are walked without recursion at any depth.
inline constexpr std::uint32_t kOperandNestingLimit = 64;
// A listing reads each byte about once, but a failure inside a block resumes at the
// block's end, which can lie before the point of failure; crafted code can chain such
// re-reads into time quadratic in its length. Past this many reads per byte of code
// (plus a fixed allowance) every read fails with kWorkLimitExceeded.
inline constexpr std::uint64_t kReadsPerCodeByte = 16;
inline constexpr std::uint64_t kReadAllowance = 256;
inline constexpr const char* kWorkLimitExceeded = "listing work limit exceeded";

// Appends the line(s) of the statement at the position and moves past it.
kelva_base::Status list_statement(ScriptListing& listing);
kelva_base::Result<std::string> operand_text(ScriptListing& listing, TextMode mode, const CallContext* context);

// Lists a whole script from `start` (negative starts at 0) to the end of its code;
// a failing statement ends the listing with an "<error: ...>" line.
void list_script(ScriptListing& listing, std::int64_t start);

}  // namespace olvex::import::kvx::script
