// labels: scriptrec
#include <gtest/gtest.h>

#include <set>

#include "assets/script/program_records.hpp"
#include "fixtures/script_assembler.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"

namespace json = kelva_base::json;
namespace script = kelva_assets::script;
namespace sp = olvex::import::kvx::script_program;
namespace v = kelva_vrel;
using kelva_fixtures::ConditionFields;
using kelva_fixtures::FormulaFields;
using kelva_fixtures::ObjectRef;
using kelva_fixtures::Operand;
using kelva_fixtures::ScriptAssembler;

namespace {

sp::ScriptDefinitions definitions(std::string_view last_name = "health", std::string_view rotate = "SROTATE") {
    using olvex::import::vrel_def::VrelFunction;
    using K = olvex::import::vrel_def::VrelFunctionKind;
    sp::ScriptDefinitions d;
    d.functions = {VrelFunction{"NullFunction", K::Function, 0}, VrelFunction{std::string(rotate), K::Task, 1},
                   VrelFunction{"Wait", K::Task, 0}, VrelFunction{"Move", K::Task, 2},
                   VrelFunction{std::string(last_name), K::Function, 1}};
    return d;
}

// A direct, field-by-field conversion: the reference the value-tree road must match.
v::Call direct(const sp::Call& c);

v::Value direct(const sp::Value& d) {
    v::Value out;
    out.kind = static_cast<v::Value::Kind>(d.kind);
    out.value = d.value;
    out.index = d.index;
    out.place = d.place;
    out.delta = d.delta;
    if (d.call) out.call = v::Boxed<v::Call>(direct(*d.call));
    return out;
}

v::Call direct(const sp::Call& c) {
    v::Call out{c.function_id, c.kind, c.target, v::FunctionId{v::function_id_by_name(c.function)}, {}};
    for (const auto& a : c.arguments) out.arguments.push_back(direct(a));
    return out;
}

v::Formula direct(const sp::Formula& f) {
    v::Formula out{direct(f.first), {}};
    for (const auto& [code, value] : f.rest) out.rest.emplace_back(code, direct(value));
    return out;
}

v::Operation direct(const sp::Operation& o) {
    return std::visit(
        [](const auto& x) -> v::Operation {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, sp::op::CallOp>) return v::op::CallOp{direct(x.call)};
            else if constexpr (std::is_same_v<T, sp::op::ObjectCall>) return v::op::ObjectCall{direct(x.call)};
            else if constexpr (std::is_same_v<T, sp::op::Assign>) return v::op::Assign{x.destination, direct(x.formula)};
            else if constexpr (std::is_same_v<T, sp::op::Increment>) return v::op::Increment{x.destination, x.delta};
            else if constexpr (std::is_same_v<T, sp::op::If>) {
                v::op::If out{{}, x.target};
                for (const auto& c : x.conditions)
                    out.conditions.push_back({direct(c.lhs), c.comparison, direct(c.rhs), c.conjunction});
                return out;
            } else if constexpr (std::is_same_v<T, sp::op::Goto>) return v::op::Goto{x.target};
            else if constexpr (std::is_same_v<T, sp::op::End>) return v::op::End{x.target};
            else if constexpr (std::is_same_v<T, sp::op::Gosub>) return v::op::Gosub{x.target};
            else if constexpr (std::is_same_v<T, sp::op::Return>) return v::op::Return{};
            else if constexpr (std::is_same_v<T, sp::op::Endint>) return v::op::Endint{};
            else if constexpr (std::is_same_v<T, sp::op::Anchor>) return v::op::Anchor{x.value};
            else if constexpr (std::is_same_v<T, sp::op::Yield>) return v::op::Yield{};
            else if constexpr (std::is_same_v<T, sp::op::TaskStop>) return v::op::TaskStop{x.label};
            else if constexpr (std::is_same_v<T, sp::op::TaskPause>) return v::op::TaskPause{x.label};
            else if constexpr (std::is_same_v<T, sp::op::TaskResume>) return v::op::TaskResume{x.label};
            else if constexpr (std::is_same_v<T, sp::op::ScriptRv>) return v::op::ScriptRv{x.expected, x.target, x.save_return};
            else return v::op::Unsupported{x.reason};
        },
        o);
}

kelva_fixtures::Code sample_script() {
    ScriptAssembler a;
    const auto sub = a.label();
    const auto skip = a.label();
    const auto after = a.label();
    const auto tail = a.label();
    const Operand health = Operand::call_value(4, {Operand::local(1)});
    a.call(0, 1, {Operand::int7(-5)})
        .call(1, 2)
        .object_call(ObjectRef::named(3), 2, 3, {Operand::string(2), Operand::flag(700)})
        .assign_local(2, FormulaFields{health, {{1, Operand::int22(0x3FFFFF)}, {4, Operand::property(ObjectRef::player(), 9)}}})
        .assign_flag(65535, FormulaFields{Operand::object_call_value(ObjectRef::local(4), 4, {Operand::int7(1)}), {}})
        .assign_property(ObjectRef::camera(), 12, FormulaFields{Operand::local(0, 10), {}})
        .increment(ObjectRef::me(), 3, -1)
        .if_({ConditionFields{Operand::local(0, 11), 3, health, std::nullopt},
              ConditionFields{Operand::flag(2), 0, Operand::int7(0), std::nullopt}},
             skip)
        .raw({8})
        .bind(skip)
        .anchor(255)
        .task_stop(0xFFFFFFFF)
        .task_pause(7)
        .task_resume(0)
        .gosub(sub)
        .yield()
        .goto_(after)
        .bind(sub)
        .ret()
        .bind(after)
        .if_({ConditionFields{Operand::string(1), 1, Operand::int7(3), std::nullopt}}, tail)
        .endint()
        .bind(tail)
        .end(0);
    return a.finish();
}

}  // namespace

TEST(DecodedScriptConversion, TreeRoadEqualsDirectRoad) {
    const auto code = sample_script();
    auto decoded = sp::decode_script(code, 0, definitions());
    ASSERT_TRUE(decoded.ok()) << decoded.error().message();
    // Every kind the sample holds must have come out of the decoder.
    std::set<std::size_t> kinds;
    for (const auto& [k, s] : *decoded) kinds.insert(s.operation.index());
    // Every kind but script_rv, whose encoding has its own tests.
    EXPECT_EQ(kinds.size(), 16u);

    auto steps = script::steps_from_decoded(*decoded);
    ASSERT_TRUE(steps.ok()) << steps.error().text();
    ASSERT_EQ(steps->size(), decoded->size());
    for (const auto& [key, step] : *decoded) {
        const v::Step want{step.next, direct(step.operation)};
        EXPECT_EQ(steps->at(key), want) << key << ": " << json::to_compact(step.operation);
    }
    // With the definition spelling names as the table does, the decoder's tree is the
    // program records' tree, member for member.
    auto spelled = sp::decode_script(sample_script(), 0, definitions("health", "sRotate"));
    ASSERT_TRUE(spelled.ok());
    EXPECT_EQ(olvex::import::kvx::metadata::serialize_steps(*spelled), script::steps_value(*steps));

    // A native hook converts the same way, resolving the name the definition file spells.
    const auto& hook = std::get<sp::op::CallOp>(decoded->at(0).operation).call;
    auto call = script::call_from_decoded(hook);
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->function, v::FunctionId{1});
    EXPECT_NE(json::to_compact(*call).find("\"function\":\"sRotate\""), std::string::npos);
}

TEST(DecodedScriptConversion, UnknownFunctionNameFailsTheConversion) {
    auto decoded = sp::decode_script(sample_script(), 0, definitions("Bogus"));
    ASSERT_TRUE(decoded.ok());
    auto steps = script::steps_from_decoded(*decoded);
    ASSERT_FALSE(steps.ok());
    EXPECT_EQ(steps.error().text(), "function Bogus absent from VREL386.DEF");
}
