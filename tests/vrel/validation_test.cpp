// labels: vm
#include <gtest/gtest.h>

#include "machine_fixture.hpp"
#include "vrel/validation.hpp"

namespace kelva_vrel {
namespace {

using namespace testing;

Step at(std::uint32_t next, Operation operation) { return Step{next, std::move(operation)}; }

// A two-step program: `operation` at step 0 continuing to an "end" at step 1.
Program around(Operation operation, std::vector<std::int32_t> variables = {0, 0}, std::vector<std::string> strings = {"a"}) {
    return program({{0, at(1, std::move(operation))}, {1, at(2, op::End{1})}}, std::move(variables), std::move(strings));
}

struct ProgramCase {
    const char* name;
    Program program;
    std::string expected;
};

TEST(ProgramValidation, MessagesAndContexts) {
    auto version3 = program({{0, at(0, op::Yield{})}});
    version3.version = 3;
    auto entry7 = program({{0, at(1, op::End{0})}, {7, at(8, op::End{7})}}, {}, {}, 7);
    auto entry7_alone = program({{7, at(8, op::End{7})}}, {}, {}, 7);
    auto entry3_missing = program({{0, at(1, op::End{0})}}, {}, {}, 3);
    auto update_arg = call(kRotate, CallKind::Function, {update(local(0), 1)});
    auto nested_call_arg = call(kRotate, CallKind::Function, {call_value(call(kRnd))});
    const ProgramCase cases[] = {
        {"lone end", program({{0, at(1, op::End{0})}}), "ok"},
        {"version first", version3, "unsupported program version 3; re-export the world"},
        {"entry with step 0", entry7, "ok"},
        {"entry without step 0", entry7_alone, "target 0 is not an instruction"},
        {"entry absent", entry3_missing, "target 3 is not an instruction"},
        {"next not after", program({{0, at(5, op::Goto{5})}, {5, at(5, op::Yield{})}}),
         "instruction 5: invalid continuation 5"},
        {"unsupported may go back", program({{0, at(5, op::Goto{5})}, {5, at(2, op::Unsupported{"x"})}}), "ok"},
        {"gosub next absent", program({{0, at(9, op::Gosub{4})}, {4, at(5, op::Return{})}}),
         "instruction 0: target 9 is not an instruction"},
        {"gosub target absent", program({{0, at(4, op::Gosub{8})}, {4, at(5, op::Return{})}}),
         "instruction 0: target 8 is not an instruction"},
        {"goto target absent", program({{0, at(1, op::Goto{9})}}), "instruction 0: target 9 is not an instruction"},
        {"return goes forward", program({{0, at(0, op::Return{})}}), "instruction 0: invalid continuation 0"},
        {"script_rv target absent", around(op::ScriptRv{1, 7, false}), "instruction 0: target 7 is not an instruction"},
        {"yield next absent", program({{0, at(3, op::Yield{})}}), "instruction 0: target 3 is not an instruction"},
        {"first conjunction 0", around(op::If{{condition(integer(1), 0, integer(1), 0), condition(integer(1), 0, integer(1), 0)}, 1}),
         "instruction 0: invalid conjunction 0"},
        {"last conjunction 1", around(op::If{{condition(integer(1), 0, integer(1), 1)}, 1}),
         "instruction 0: invalid conjunction 1"},
        {"conjunction 3", around(op::If{{condition(integer(1), 0, integer(1), 3), condition(integer(1), 0, integer(1))}, 1}),
         "instruction 0: invalid conjunction 3"},
        {"empty conditions", around(op::If{{}, 1}), "instruction 0: condition list absent"},
        {"comparison 6", around(op::If{{condition(integer(1), 6, integer(1))}, 1}), "instruction 0: invalid comparison 6"},
        {"comparison 5", around(op::If{{condition(integer(1), 5, integer(1))}, 1}), "ok"},
        {"operator 0", around(op::Assign{local(0), formula(integer(1), {{0, integer(2)}})}), "instruction 0: invalid formula operator 0"},
        {"operator 10", around(op::Assign{local(0), formula(integer(1), {{10, integer(2)}})}), "instruction 0: invalid formula operator 10"},
        {"operators 1 and 9", around(op::Assign{local(0), formula(integer(1), {{1, integer(2)}, {9, integer(3)}})}), "ok"},
        {"update argument", around(op::CallOp{update_arg}), "instruction 0: native parameter expression unsupported"},
        {"call argument", around(op::CallOp{nested_call_arg}), "instruction 0: native parameter expression unsupported"},
        {"update argument inside a value call", around(op::Assign{local(0), formula(call_value(update_arg))}),
         "instruction 0: native parameter expression unsupported"},
        {"self call on player", around(op::CallOp{call(kRotate, CallKind::Task, {}, player())}),
         "instruction 0: self call carries an object selector"},
        {"object call on player", around(op::ObjectCall{call(kRotate, CallKind::Task, {}, player())}), "ok"},
        {"object local absent", around(op::ObjectCall{call(kRotate, CallKind::Task, {}, local_object(3))}),
         "instruction 0: object local 3 absent"},
        {"object string absent", around(op::ObjectCall{call(kRotate, CallKind::Task, {}, named(2))}),
         "instruction 0: object string 2 absent"},
        {"property object absent", around(op::Increment{property(local_object(2), 0), 1}),
         "instruction 0: object local 2 absent"},
        {"local absent", around(op::Assign{local(4), formula(integer(1))}), "instruction 0: local variable 4 absent"},
        {"string absent", around(op::Assign{local(0), formula(string_value(5))}), "instruction 0: script string 5 absent"},
        {"increment 2", around(op::Increment{local(0), 2}), "instruction 0: invalid increment 2"},
        {"increment -1", around(op::Increment{local(0), -1}), "ok"},
        {"update -2", around(op::Assign{local(0), formula(update(flag(0), -2))}), "instruction 0: invalid conditional update -2"},
        {"value call of a task", around(op::Assign{local(0), formula(call_value(call(kRotate, CallKind::Task)))}),
         "instruction 0: value call is not a function"},
        {"flags are not checked here", around(op::Assign{flag(60000), formula(read(flag(9)))}), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_text(validate_program(c.program)), c.expected) << c.name;
}

TEST(ProgramValidation, InstructionContextWrapsTheCause) {
    auto s = validate_program(program({{0, at(5, op::Goto{5})}, {5, at(5, op::Yield{})}}));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "instruction 5");
    EXPECT_EQ(s.error().causes(), std::vector<std::string>{"invalid continuation 5"});
    auto entry = validate_program(program({{7, at(8, op::End{7})}}, {}, {}, 7));
    ASSERT_FALSE(entry.ok());
    EXPECT_TRUE(entry.error().causes().empty());
}

Definition sample_definition() {
    Definition d;
    d.functions = {{FunctionId{0}, 0, CallKind::Function},  {FunctionId{kRotate}, 2, CallKind::Task},
                   {FunctionId{255}, 3, CallKind::Function}, {FunctionId{135}, 0, CallKind::Task},
                   {FunctionId{kWait}, 8, CallKind::Function}, {FunctionId{kRnd}, 9, CallKind::Function}};
    d.flags.resize(2);
    d.references = {ReferenceId{0}, ReferenceId{18}, ReferenceId{144}};
    return d;
}

TEST(DeclarationValidation, CallsFlagsAndReferences) {
    const Definition d = sample_definition();
    auto rotate = [](std::vector<Value> args, CallKind kind = CallKind::Task, std::uint16_t index = 1) {
        return call(kRotate, kind, std::move(args), me(), index);
    };
    auto reset = [](std::vector<Value> args, CallKind kind = CallKind::Task) {
        return call(135, kind, std::move(args), me(), 3);
    };
    auto send = [](std::vector<Value> args) { return call(255, CallKind::Function, std::move(args), me(), 2); };
    const ProgramCase cases[] = {
        {"structure first", around(op::Increment{local(0), 3}), "instruction 0: invalid increment 3"},
        {"declared", around(op::CallOp{rotate({integer(1), integer(2)})}), "ok"},
        {"index at count", around(op::CallOp{rotate({integer(1), integer(2)}, CallKind::Task, 6)}),
         "instruction 0: function Rotate declaration mismatch for index 6"},
        {"other function at index", around(op::CallOp{call(1, CallKind::Task, {integer(1), integer(2)}, me(), 1)}),
         "instruction 0: function sRotate declaration mismatch for index 1"},
        {"argument count", around(op::CallOp{rotate({integer(1)})}),
         "instruction 0: function Rotate declaration mismatch for index 1"},
        {"SendMessage with two", around(op::CallOp{send({integer(1), integer(2)})}), "ok"},
        {"SendMessage with one", around(op::CallOp{send({integer(1)})}),
         "instruction 0: function SendMessage declaration mismatch for index 2"},
        {"ResetAllAction task with two integers", around(op::CallOp{reset({integer(1), integer(2)})}), "ok"},
        {"ResetAllAction multitask", around(op::CallOp{reset({integer(1), integer(2)}, CallKind::Multitask)}),
         "instruction 0: function ResetAllAction declaration mismatch for index 3"},
        {"ResetAllAction with a string", around(op::CallOp{reset({integer(1), string_value(0)})}),
         "instruction 0: function ResetAllAction declaration mismatch for index 3"},
        {"ResetAllAction as object call", around(op::ObjectCall{reset({integer(1), integer(2)})}),
         "instruction 0: function ResetAllAction declaration mismatch for index 3"},
        {"ResetAllAction as value call",
         around(op::Assign{local(0), formula(call_value(reset({integer(1), integer(2)}, CallKind::Function)))}),
         "instruction 0: function ResetAllAction declaration mismatch for index 3"},
        {"flag nested in a condition's value call",
         around(op::If{{condition(call_value(rotate({read(flag(5)), integer(0)}, CallKind::Function)), 0, integer(0))}, 1}),
         "instruction 0: global flag 5 absent"},
        {"reference at count", around(op::Increment{property(me(), 3), 1}), "instruction 0: reference 3 absent"},
        {"reference in range", around(op::Increment{property(me(), 2), 1}), "ok"},
        // Calls are matched before any place is checked.
        {"calls before places", around(op::CallOp{rotate({read(flag(9))})}),
         "instruction 0: function Rotate declaration mismatch for index 1"},
        // Last in, first out: the left-hand call is matched first.
        {"left call first",
         around(op::If{{condition(call_value(rotate({}, CallKind::Function, 4)), 0,
                                  call_value(rotate({}, CallKind::Function, 5)))}, 1}),
         "instruction 0: function Rotate declaration mismatch for index 4"},
        // Places in collection order: the destination, then the right-hand read before the left.
        {"destination first", around(op::Assign{flag(7), formula(read(property(me(), 9)))}),
         "instruction 0: global flag 7 absent"},
        {"right read before left", around(op::If{{condition(read(property(me(), 9)), 0, read(flag(7)))}, 1}),
         "instruction 0: global flag 7 absent"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_text(validate_declarations(c.program, d)), c.expected) << c.name;
}

TEST(DeclarationValidation, NativeHooks) {
    const Definition d = sample_definition();
    const Program p = around(op::Yield{});
    std::vector<Value> eight(8, integer(1)), nine(9, integer(1));
    struct Case {
        const char* name;
        Call hook;
        std::string expected;
    };
    const Case cases[] = {
        {"on player", call(kWait, CallKind::Function, eight, player(), 4),
         "native hook must directly call a function on its actor"},
        {"a task", call(kWait, CallKind::Task, eight, me(), 4), "native hook must directly call a function on its actor"},
        {"update argument", call(kWait, CallKind::Function, {update(local(0), 1)}, me(), 4),
         "native parameter expression unsupported"},
        {"eight", call(kWait, CallKind::Function, eight, me(), 4), "ok"},
        {"nine", call(kRnd, CallKind::Function, nine, me(), 5), "native hook exceeds eight parameters"},
        {"no exemption", call(255, CallKind::Function, {integer(1), integer(2)}, me(), 2),
         "native hook function SendMessage declaration mismatch for index 2"},
        {"flag", call(255, CallKind::Function, {integer(1), read(flag(5)), integer(2)}, me(), 2),
         "native hook global flag 5 absent"},
        {"reference", call(255, CallKind::Function, {integer(1), read(property(me(), 7)), integer(2)}, me(), 2),
         "native hook reference 7 absent"},
        {"local", call(255, CallKind::Function, {integer(1), read(local(1)), string_value(0)}, me(), 2), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_text(validate_native_hook(p, c.hook, d)), c.expected) << c.name;
}

}  // namespace
}  // namespace kelva_vrel
