#pragma once
// A program shared by its instances, with one flat execution table built once:
// dense steps whose continuations are indices, and pre-decoded forms of the
// steps that only move integers between locals, so the hot loop allocates
// nothing and searches nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vrel/program.hpp"

namespace kelva_vrel {

namespace plan {

inline constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

// A literal or a read of a local variable.
struct Operand {
    bool local = false;
    std::uint8_t index = 0;
    std::int32_t literal = 0;
};

struct Term {
    std::uint8_t code = 0;
    Operand operand;
};

struct Test {
    Operand lhs;
    std::uint8_t comparison = 0;
    Operand rhs;
    std::uint8_t conjunction = 0;
};

// Which pre-decoded form a step has; None runs the general path.
enum class Fast : std::uint8_t { None, Assign, Increment, If, Goto };

struct Step {
    std::uint32_t number = 0;
    std::uint32_t next_number = 0;
    std::uint32_t next = kAbsent;    // index of next_number
    std::uint32_t target = kAbsent;  // index of the operation's target, where it has one
    const Operation* operation = nullptr;
    Fast fast = Fast::None;
    std::uint8_t local = 0;  // fast destination
    std::int32_t delta = 0;  // fast increment
    Operand first;           // fast assign
    std::uint32_t begin = 0, end = 0;  // fast terms or tests
};

}  // namespace plan

class ExecutableProgram {
public:
    explicit ExecutableProgram(Program program);
    ExecutableProgram(const ExecutableProgram&) = delete;
    ExecutableProgram& operator=(const ExecutableProgram&) = delete;

    const Program& program() const { return program_; }
    std::span<const plan::Step> steps() const { return steps_; }
    std::span<const plan::Term> terms() const { return terms_; }
    std::span<const plan::Test> tests() const { return tests_; }
    // Dense index of a step number, or kAbsent.
    std::uint32_t index_of(std::uint32_t number) const;

private:
    Program program_;
    std::vector<plan::Step> steps_;
    std::vector<plan::Term> terms_;
    std::vector<plan::Test> tests_;
};

using SharedProgram = std::shared_ptr<const ExecutableProgram>;

SharedProgram share_program(Program program);

}  // namespace kelva_vrel
