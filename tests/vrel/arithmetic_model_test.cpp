// labels: vm tool
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>

#include "fixtures/tools.hpp"
#include "machine_fixture.hpp"

namespace kelva_vrel {
namespace {

using namespace testing;

Step at(std::uint32_t next, Operation operation) { return Step{next, std::move(operation)}; }

Program frame(Operation operation, std::vector<std::int32_t> locals) {
    return program({{0, at(10, std::move(operation))}, {10, at(11, op::Yield{})}, {11, at(12, op::End{11})},
                    {20, at(21, op::Yield{})}, {21, at(22, op::End{21})}},
                   std::move(locals));
}

// Numbers that find the edges: zero, ±1, the extremes, shift counts around 32.
class Sampler {
public:
    explicit Sampler(std::uint32_t seed) : rng_(seed) {}

    std::int32_t number() {
        static const std::int32_t edges[] = {0, 1, -1, INT_MIN, INT_MAX, 31, 32, 33, -31, 2, -2};
        if (rng_() % 4 == 0) return static_cast<std::int32_t>(rng_());
        return edges[rng_() % std::size(edges)];
    }
    std::uint32_t below(std::uint32_t n) { return rng_() % n; }

    // The number as a literal, a local or a global flag, so that every evaluation path is used.
    Value operand(std::int32_t n, std::vector<std::int32_t>& locals, std::vector<std::int32_t>& flags) {
        switch (below(3)) {
            case 0: return integer(n);
            case 1:
                locals.push_back(n);
                return read(local(static_cast<std::uint16_t>(locals.size() - 1)));
            default:
                flags.push_back(n);
                return read(flag(static_cast<std::uint16_t>(flags.size() - 1)));
        }
    }

private:
    std::mt19937 rng_;
};

std::string strip(const std::string& failure) {
    const std::string prefix = "actor instruction 0 thread Main: ";
    return failure.rfind(prefix, 0) == 0 ? "error " + failure.substr(prefix.size()) : "unexpected " + failure;
}

TEST(ArithmeticModel, RandomFormulasAndConditionsAgreeWithAnIndependentModel) {
    KELVA_REQUIRE_TOOL("python3");
    Sampler s(0x5eed);
    std::ostringstream cases;
    std::vector<std::string> ours;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::int32_t> locals, flags;
        const std::int32_t first = s.number();
        Formula f{s.operand(first, locals, flags), {}};
        cases << "F " << first;
        for (std::uint32_t k = 0, n = s.below(5); k < n; ++k) {
            // Mostly valid operators, now and then one outside 1 to 9.
            std::uint8_t code = s.below(20) == 0 ? (s.below(2) ? 0 : 10) : static_cast<std::uint8_t>(1 + s.below(9));
            std::int32_t b = s.number();
            f.rest.emplace_back(code, s.operand(b, locals, flags));
            cases << ' ' << int(code) << ' ' << b;
        }
        cases << '\n';
        locals.push_back(0);  // the destination
        const auto destination = static_cast<std::uint16_t>(locals.size() - 1);
        ProgramInstance instance = raw_instance(frame(op::Assign{local(destination), f}, locals));
        ScriptedHost host;
        auto ran = execute_thread(instance, ScriptThread::Main, host, flags, 10);
        ours.push_back(ran.ok() ? "value " + show(instance.state.variables[destination]) : strip(ran.error().chained()));
    }
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::int32_t> locals, flags;
        std::vector<Condition> list;
        cases << 'C';
        const std::uint32_t n = 1 + s.below(4);
        for (std::uint32_t k = 0; k < n; ++k) {
            std::int32_t l = s.number(), r = s.number();
            std::uint8_t comparison = s.below(30) == 0 ? 6 : static_cast<std::uint8_t>(s.below(6));
            std::uint8_t conjunction = k + 1 == n ? 0 : static_cast<std::uint8_t>(1 + s.below(2));
            if (s.below(30) == 0) conjunction = static_cast<std::uint8_t>(s.below(4));
            list.push_back(condition(s.operand(l, locals, flags), comparison, s.operand(r, locals, flags), conjunction));
            cases << ' ' << l << ' ' << int(comparison) << ' ' << r << ' ' << int(conjunction);
        }
        cases << '\n';
        ProgramInstance instance = raw_instance(frame(op::If{list, 20}, locals));
        ScriptedHost host;
        auto ran = execute_thread(instance, ScriptThread::Main, host, flags, 10);
        if (!ran.ok()) ours.push_back(strip(ran.error().chained()));
        else ours.push_back(instance.state.threads[0]->cursor == 11 ? "true" : "false");
    }

    const std::string model = std::string(KELVA_SOURCE_DIR) + "/tests/vrel/arithmetic_model.py";
    auto result = kelva_fixtures::run_command({"python3", model}, cases.str());
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::istringstream inputs(cases.str());
    std::string expected, input;
    std::size_t i = 0, mismatches = 0;
    while (std::getline(lines, expected) && i < ours.size()) {
        std::getline(inputs, input);
        if (expected != ours[i] && ++mismatches <= 10) ADD_FAILURE() << input << "\n  model: " << expected << "\n  ours:  " << ours[i];
        ++i;
    }
    EXPECT_EQ(i, ours.size());
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace kelva_vrel
