// labels: maps
#include "formats/import/kvx/kvx_script_program.hpp"

#include <gtest/gtest.h>

#include "fixtures/script_assembler.hpp"

namespace sp = olvex::import::kvx::script_program;
using kelva_fixtures::Code;
using kelva_fixtures::ConditionFields;
using kelva_fixtures::FormulaFields;
using kelva_fixtures::ObjectRef;
using kelva_fixtures::Operand;
using kelva_fixtures::ScriptAssembler;

namespace {

sp::ScriptDefinitions definitions() {
    using olvex::import::vrel_def::VrelFunction;
    using K = olvex::import::vrel_def::VrelFunctionKind;
    sp::ScriptDefinitions d;
    d.functions = {
        VrelFunction{"NullFunction", K::Function, 0}, VrelFunction{"Say", K::Task, 1},
        VrelFunction{"resetallACTION", K::Task, 0},   VrelFunction{"Move", K::Task, 2},
        VrelFunction{"GetHealth", K::Function, 0},    VrelFunction{"Wait", K::Task, 0},
    };
    return d;
}

const sp::ScriptDefinitions kDefs = definitions();

sp::Steps decode_ok(const Code& code, std::uint32_t start = 0) {
    auto r = sp::decode_script(code, start, kDefs);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : sp::Steps{};
}

std::string decode_error(const Code& code, std::uint32_t start = 0) {
    auto r = sp::decode_script(code, start, kDefs);
    return r.ok() ? "<decoded>" : r.error().message();
}

sp::Value integer(std::int32_t v) {
    sp::Value out;
    out.value = v;
    return out;
}

template <class T>
const T& op_at(const sp::Steps& steps, std::uint32_t offset) {
    return std::get<T>(steps.at(offset).operation);
}

}  // namespace

TEST(KvxScriptProgram, DiscoveryFollowsOnlyReachableCode) {
    const auto steps = decode_ok({4, 10, 0, 0, 0, 8, 8, 8, 8, 8, 18});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(op_at<sp::op::Goto>(steps, 0).target, 10u);
    EXPECT_EQ(steps.at(0).next, 5u);
    EXPECT_TRUE(std::holds_alternative<sp::op::Return>(steps.at(10).operation));
    EXPECT_EQ(steps.at(10).next, 11u);
}

TEST(KvxScriptProgram, DiscoveryErrors) {
    struct Case {
        const char* what;
        Code code;
        std::uint32_t start;
        std::string error;
    };
    const Case cases[] = {
        {"start at the code length", {18}, 1, "script instruction 1: target outside script"},
        {"empty code", {}, 0, "script instruction 0: target outside script"},
        {"jump beyond the code", {4, 9, 0, 0, 0}, 0, "script instruction 9: target outside script"},
        {"jump into an instruction", {4, 5, 0, 0, 0, 4, 3, 0, 0, 0}, 0,
         "script instruction 3: target inside instruction 0"},
        {"instruction running over a decoded one", {4, 10, 0, 0, 0, 0, 4, 20, 0, 0, 4, 6, 0, 0, 0}, 0,
         "script instruction 6: overlaps instruction 10"},
        {"truncated operand", {4, 1, 0}, 0, "script instruction 0: truncated operand at 1"},
        {"formula operator 10 is not an increment", {10, 1, 7, 1, 0, 0, 0, 10, 0}, 0,
         "script instruction 0: invalid formula operator 10"},
        {"formula operator above 11", {10, 1, 7, 1, 0, 0, 0, 12}, 0, "script instruction 0: invalid formula operator 12"},
        {"absent function", {0, 9, 0, 0}, 0, "script instruction 0: VREL386.DEF function 9 absent"},
        {"argument count mismatch", {0, 3, 0, 1, 7, 0, 0, 0, 0}, 0,
         "script instruction 0: function Move requires 2 arguments, found 1"},
        {"invalid comparison", {3, 7, 1, 0, 0, 0, 6, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
         "script instruction 0: invalid comparison 6"},
        {"invalid conjunction", {3, 7, 1, 0, 0, 0, 0, 7, 1, 0, 0, 0, 3, 0, 0, 0, 0}, 0,
         "script instruction 0: invalid conjunction 3"},
        {"ScriptRV without body", {30, 1}, 0, "script instruction 0: truncated ScriptRV body"},
        {"ScriptRV with a cut return body", {30, 1, 18, 0}, 0, "script instruction 0: truncated operand at 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode_error(c.code, c.start), c.error);
    }
}

TEST(KvxScriptProgram, UnsupportedInstructionsEndTheirPathOnly) {
    struct Case {
        const char* what;
        Code code;
        std::string reason;
    };
    const Case cases[] = {
        {"opcode 8", {8}, "script instruction 0: unsupported opcode 8"},
        {"object kind", {15, 3, 0, 1, 0}, "script instruction 0: unsupported object kind 3"},
        {"call kind", {25, 0, 0, 3, 0, 0}, "script instruction 0: unsupported call kind 3"},
        {"value opcode", {10, 1, 9}, "script instruction 0: unsupported value opcode 9"},
        {"call as an argument", {0, 1, 0, 1, 2, 4, 0}, "script instruction 0: unsupported native call in parameter mode"},
        {"object call as an argument", {0, 1, 0, 1, 25, 0, 0}, "script instruction 0: unsupported native call in parameter mode"},
        {"conditional update", {3, 10, 1, 5}, "script instruction 0: unsupported conditional update 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto steps = decode_ok(c.code);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(op_at<sp::op::Unsupported>(steps, 0).reason, c.reason);
        EXPECT_EQ(steps.at(0).next, 0u);
    }
    // Another path still decodes: an if whose fall-through is unsupported and whose target returns.
    ScriptAssembler a;
    auto end = a.label();
    a.if_({{Operand::local(0), 0, Operand::int7(1), std::nullopt}}, end).raw({8}).bind(end).ret();
    const auto steps = decode_ok(a.finish());
    EXPECT_EQ(steps.size(), 3u);
}

TEST(KvxScriptProgram, CallArgumentsInParameterMode) {
    // Opcode 22 keeps 16 bits, opcode 7 all 32, strings keep 8 bits; locals and flags pad to five bytes.
    ScriptAssembler a;
    a.call(0, 3, {Operand::int22(0x04030201), Operand::int7(0x04030201)})
        .call(0, 3, {Operand::local(5), Operand::flag(300)})
        .call(0, 3, {Operand::string(0x1FF), Operand::property(ObjectRef::named(7), 12)})
        .call(0, 0)
        .ret();
    const auto steps = decode_ok(a.finish());
    ASSERT_EQ(steps.size(), 5u);
    const auto& first = op_at<sp::op::CallOp>(steps, 0).call;
    EXPECT_EQ(first.function, "Move");
    EXPECT_EQ(first.function_id, 3);
    EXPECT_EQ(first.kind, sp::CallKind::Task);
    EXPECT_EQ(first.arguments, (std::vector<sp::Value>{integer(513), integer(67305985)}));
    EXPECT_EQ(steps.at(0).next, 14u);

    const auto& second = op_at<sp::op::CallOp>(steps, 14).call;
    ASSERT_EQ(second.arguments.size(), 2u);
    EXPECT_EQ(second.arguments[0].kind, sp::Value::Kind::Read);
    EXPECT_EQ(second.arguments[0].place, (sp::Place{sp::Place::Kind::Local, 5, {}, 0}));
    EXPECT_EQ(second.arguments[1].place, (sp::Place{sp::Place::Kind::Flag, 300, {}, 0}));
    EXPECT_EQ(steps.at(14).next, 28u);

    const auto& third = op_at<sp::op::CallOp>(steps, 28).call;
    EXPECT_EQ(third.arguments[0].kind, sp::Value::Kind::String);
    EXPECT_EQ(third.arguments[0].index, 0xFFu);
    const sp::Object named{sp::Object::Kind::Named, 7, 0};
    EXPECT_EQ(third.arguments[1].place, (sp::Place{sp::Place::Kind::Property, 0, named, 12}));

    // Function id 0 has no count byte.
    EXPECT_EQ(op_at<sp::op::CallOp>(steps, 42).call.function, "NullFunction");
    EXPECT_EQ(steps.at(42).next, 45u);
}

TEST(KvxScriptProgram, ResetAllActionForm) {
    struct Case {
        const char* what;
        std::uint8_t opcode;
        std::vector<Operand> args;
        std::string error;  // "" decodes
    };
    const Case cases[] = {
        {"no extras", 0, {}, ""},
        {"two integer extras", 0, {Operand::int7(1), Operand::int22(2)}, ""},
        {"one extra", 0, {Operand::int7(1)}, "script instruction 0: function resetallACTION requires 0 arguments, found 1"},
        {"a read among the extras", 0, {Operand::int7(1), Operand::local(2)},
         "script instruction 0: ResetAllAction extra operands require evidenced numeric literals"},
        {"function opcode takes no extras", 2, {Operand::int7(1), Operand::int7(2)},
         "script instruction 0: function resetallACTION requires 0 arguments, found 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptAssembler a;
        a.call(c.opcode, 2, c.args).ret();
        if (c.error.empty()) {
            const auto steps = decode_ok(a.finish());
            EXPECT_EQ(op_at<sp::op::CallOp>(steps, 0).call.arguments.size(), c.args.size());
        } else {
            EXPECT_EQ(decode_error(a.finish()), c.error);
        }
    }
    // The form is only for statements on "me": an object call on the player must match the count.
    ScriptAssembler a;
    a.object_call(ObjectRef::me(), 0, 2, {Operand::int7(1), Operand::int7(2)}).ret();
    EXPECT_EQ(decode_error(a.finish()), "script instruction 0: function resetallACTION requires 0 arguments, found 2");
}

TEST(KvxScriptProgram, ConditionsAndUpdates) {
    ScriptAssembler a;
    auto end = a.label();
    a.if_({{Operand::local(1, 10), 2, Operand::call_value(4, {}), std::nullopt},
           {Operand::flag(3, 11), 5, Operand::object_call_value(ObjectRef::player(), 1, {Operand::int7(9)}), 2},
           {Operand::property(ObjectRef::local(4), 8), 0, Operand::string(3), 0}},
          end)
        .yield()
        .bind(end)
        .ret();
    const auto steps = decode_ok(a.finish());
    ASSERT_EQ(steps.size(), 3u);
    const auto& cond = op_at<sp::op::If>(steps, 0);
    ASSERT_EQ(cond.conditions.size(), 3u);
    EXPECT_EQ(cond.conditions[0].lhs.kind, sp::Value::Kind::Update);
    EXPECT_EQ(cond.conditions[0].lhs.delta, 1);
    EXPECT_EQ(cond.conditions[0].comparison, 2);
    EXPECT_EQ(cond.conditions[0].rhs.kind, sp::Value::Kind::Call);
    EXPECT_EQ(cond.conditions[0].rhs.call->function, "GetHealth");
    EXPECT_EQ(cond.conditions[0].conjunction, 1);
    EXPECT_EQ(cond.conditions[1].lhs.delta, -1);
    EXPECT_EQ(cond.conditions[1].rhs.kind, sp::Value::Kind::ObjectCall);
    EXPECT_EQ(cond.conditions[1].rhs.call->target.kind, sp::Object::Kind::Player);
    EXPECT_EQ(cond.conditions[1].rhs.call->kind, sp::CallKind::Function);
    EXPECT_EQ(cond.conditions[1].rhs.call->arguments, std::vector<sp::Value>{integer(9)});
    EXPECT_EQ(cond.conditions[1].conjunction, 2);
    EXPECT_EQ(cond.conditions[2].lhs.kind, sp::Value::Kind::Read);
    EXPECT_EQ(cond.conditions[2].lhs.place.object, (sp::Object{sp::Object::Kind::Local, 0, 4}));
    EXPECT_EQ(cond.target, steps.rbegin()->first);
}

TEST(KvxScriptProgram, ScriptRvForms) {
    // Followed by 17: a gosub at offset 2, which is decoded too.
    const auto with_gosub = decode_ok({30, 1, 17, 7, 0, 0, 0, 18});
    const auto& rv = op_at<sp::op::ScriptRv>(with_gosub, 0);
    EXPECT_TRUE(rv.save_return);
    EXPECT_EQ(rv.target, 7u);
    EXPECT_EQ(rv.expected, 1);
    EXPECT_EQ(with_gosub.at(0).next, 2u);
    EXPECT_EQ(op_at<sp::op::Gosub>(with_gosub, 2).target, 7u);
    EXPECT_EQ(with_gosub.size(), 3u);

    // Followed by 18: the 18 and three more bytes are consumed; the step continues behind them.
    const auto with_return = decode_ok({30, 0, 18, 0, 0, 0, 24, 18});
    const auto& rv2 = op_at<sp::op::ScriptRv>(with_return, 0);
    EXPECT_FALSE(rv2.save_return);
    EXPECT_EQ(rv2.target, 7u);
    EXPECT_EQ(with_return.at(0).next, 6u);
    EXPECT_TRUE(std::holds_alternative<sp::op::Yield>(with_return.at(6).operation));
    EXPECT_TRUE(std::holds_alternative<sp::op::Return>(with_return.at(7).operation));
}

TEST(KvxScriptProgram, EveryStatementKind) {
    ScriptAssembler a;
    auto sub = a.label();
    auto tail = a.label();
    a.call(1, 1, {Operand::int7(-5)})
        .object_call(ObjectRef::camera(), 2, 4)
        .assign_local(3, FormulaFields{Operand::int7(5), {{1, Operand::flag(2)}, {9, Operand::local(1)}}})
        .assign_flag(7, FormulaFields{Operand::call_value(4, {}), {}})
        .assign_property(ObjectRef::me(), 12, FormulaFields{Operand::property(ObjectRef::player(), 3), {}})
        .increment(ObjectRef::named(2), 4, +1)
        .increment(ObjectRef::me(), 4, -1)
        .gosub(sub)
        .anchor(9)
        .yield()
        .task_stop(0x1234)
        .task_pause(99999)
        .task_resume(7)
        .goto_(tail)
        .bind(sub)
        .endint()
        .bind(tail)
        .end(0);
    const auto steps = decode_ok(a.finish());
    std::vector<std::size_t> kinds;
    for (const auto& [offset, step] : steps) kinds.push_back(step.operation.index());
    // call, object_call, assign x3, increment x2, gosub, anchor, yield, task_stop, task_pause, task_resume,
    // goto, endint, end
    EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 1, 2, 2, 2, 3, 3, 7, 10, 11, 12, 13, 14, 5, 9, 6}));
    const auto& assign = std::get<sp::op::Assign>(std::next(steps.begin(), 2)->second.operation);
    EXPECT_EQ(assign.destination.kind, sp::Place::Kind::Local);
    EXPECT_EQ(assign.destination.index, 3);
    EXPECT_EQ(assign.formula.first, integer(5));
    ASSERT_EQ(assign.formula.rest.size(), 2u);
    EXPECT_EQ(assign.formula.rest[0].first, 1);
    EXPECT_EQ(assign.formula.rest[0].second.place.index, 2);
    EXPECT_EQ(assign.formula.rest[1].first, 9);
    const auto& dec = std::get<sp::op::Increment>(std::next(steps.begin(), 6)->second.operation);
    EXPECT_EQ(dec.delta, -1);
    EXPECT_EQ(dec.destination.reference, 4);
    EXPECT_EQ(std::get<sp::op::TaskPause>(std::next(steps.begin(), 11)->second.operation).label, 99999u);
}

TEST(KvxScriptProgram, TaskLabelsAreNotFollowed) {
    // The label points into the middle of the next instruction; following it would fail.
    const auto steps = decode_ok({27, 7, 0, 0, 0, 4, 0, 0, 0, 0});
    EXPECT_EQ(steps.size(), 2u);
}

TEST(KvxScriptProgram, NestingLimitIsEnforced) {
    const Code code = {7, 1, 0, 0, 0};
    sp::OperandCursor cursor(code, kDefs);
    cursor.depth = sp::kNestingLimit;
    auto r = sp::read_call_arguments(cursor, 1, 1, sp::Object{}, sp::CallKind::Task, false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "expression nesting limit exceeded");
    cursor.depth = sp::kNestingLimit - 1;
    EXPECT_TRUE(sp::read_call_arguments(cursor, 1, 1, sp::Object{}, sp::CallKind::Task, false).ok());
    EXPECT_EQ(cursor.depth, sp::kNestingLimit - 1);
}

TEST(KvxScriptProgram, ReadsStopAtTheCursorLimit) {
    const Code code = {1, 2, 3, 4, 5, 6};
    sp::OperandCursor cursor(code, kDefs, 1);
    cursor.limit = 4;
    EXPECT_EQ(*sp::read_u16(cursor), 0x0302);
    auto r = sp::read_u16(cursor);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "truncated operand at 3");
    EXPECT_EQ(cursor.position, 3u);
    // The object reader takes both bytes before it looks at the code.
    const Code bad_object = {3};
    sp::OperandCursor c2(bad_object, kDefs);
    EXPECT_EQ(sp::read_object(c2).error().message(), "truncated operand at 1");
}
