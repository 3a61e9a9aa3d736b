// labels: scriptrec
#include "assets/script/program_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/script_records.hpp"

namespace json = kelva_base::json;
namespace script = kelva_assets::script;
namespace v = kelva_vrel;

namespace {

// The error text of a failed read, or "<ok>".
template <class T>
std::string error_of(const json::Result<T>& r) {
    return r.ok() ? "<ok>" : r.error().text();
}

template <class T>
std::string read_error(std::string_view text) {
    return error_of(json::read_document<T>(text));
}

// The same text parsed to a tree first, then read as a buffered copy.
template <class T>
std::string tree_error(std::string_view text) {
    auto tree = json::parse_ordered(text);
    if (!tree.ok()) return "parse: " + tree.error().text();
    return error_of(json::read_value_as<T>(*tree));
}

v::Operation op(std::string_view text) {
    auto r = json::read_document<v::Operation>(text);
    EXPECT_TRUE(r.ok()) << text << ": " << error_of(r);
    return r.ok() ? *r : v::Operation{};
}

v::Value integer(std::int32_t n) {
    v::Value out;
    out.value = n;
    return out;
}

v::Place local_place(std::uint8_t index) {
    v::Place p;
    p.kind = v::Place::Kind::Local;
    p.index = index;
    return p;
}

v::Call srotate_call() {
    v::Call c;
    c.function_id = 1;
    c.kind = v::CallKind::Function;
    c.function = v::FunctionId{1};
    c.arguments.push_back(integer(5));
    return c;
}

constexpr std::string_view kOperationTags =
    "one of `call`, `object_call`, `assign`, `increment`, `if`, `goto`, `end`, `gosub`, `return`, `endint`, "
    "`anchor`, `yield`, `task_stop`, `task_pause`, `task_resume`, `script_rv`, `unsupported`";

}  // namespace

// ---------------------------------------------------------------- worked examples

TEST(ScriptRecordForms, CallFormulaAndDefinitionTexts) {
    EXPECT_EQ(json::to_compact(srotate_call()),
              R"({"function_id":1,"kind":"function","target":{"type":"me"},"function":"sRotate",)"
              R"("arguments":[{"type":"integer","value":5}]})");
    v::Formula f{integer(2), {{std::uint8_t{1}, integer(3)}}};
    EXPECT_EQ(json::to_compact(f), R"({"first":{"type":"integer","value":2},"rest":[[1,{"type":"integer","value":3}]]})");
    EXPECT_EQ(json::to_compact(v::Function{}), R"({"name":"NullFunction","param_count":0,"kind":"function"})");
    // The value form shows the same members in byte order.
    EXPECT_EQ(json::to_sorted(json::to_value(srotate_call())),
              R"({"arguments":[{"type":"integer","value":5}],"function":"sRotate","function_id":1,"kind":"function",)"
              R"("target":{"type":"me"}})");
    v::Condition c{integer(1), 2, integer(3), 0};
    EXPECT_EQ(json::to_sorted(json::to_value(c)),
              R"({"comparison":2,"conjunction":0,"lhs":{"type":"integer","value":1},"rhs":{"type":"integer","value":3}})");
}

TEST(ScriptRecordForms, ValueTreeOfAssignReturnAndMe) {
    v::Place flag3;
    flag3.index = 3;
    const v::Operation assign = v::op::Assign{flag3, v::Formula{integer(5), {}}};
    EXPECT_EQ(json::to_sorted(json::to_value(assign)),
              R"({"destination":{"index":3,"type":"flag"},"formula":{"first":{"type":"integer","value":5},"rest":[]},)"
              R"("type":"assign"})");
    EXPECT_EQ(json::to_sorted(json::to_value(v::Operation{v::op::Return{}})), R"({"type":"return"})");
    EXPECT_EQ(json::to_sorted(json::to_value(v::Object{})), R"({"type":"me"})");
    EXPECT_EQ(json::to_sorted(json::to_value(v::Operation{v::op::Goto{4}})), R"({"target":4,"type":"goto"})");
    // The text writer puts "type" first, then the fields in declared order.
    v::Value update;
    update.kind = v::Value::Kind::Update;
    update.place = local_place(0);
    update.delta = -1;
    EXPECT_EQ(json::to_compact(update), R"({"type":"update","place":{"type":"local","index":0},"delta":-1})");
    EXPECT_EQ(json::to_sorted(json::to_value(update)), R"({"delta":-1,"place":{"index":0,"type":"local"},"type":"update"})");
}

TEST(ScriptRecordForms, StepsAsTextAndAsValueTree) {
    v::Program p;
    p.version = 4;
    for (std::uint32_t key : {12u, 0u, 7u}) p.steps[key] = v::Step{key + 1, v::op::Yield{}};
    const std::string text = script::program_text(p);
    EXPECT_EQ(text,
              R"({"version":4,"entry":0,"variables":[],"strings":[],"steps":{"0":{"next":1,"operation":{"type":"yield"}},)"
              R"("7":{"next":8,"operation":{"type":"yield"}},"12":{"next":13,"operation":{"type":"yield"}}}})");
    EXPECT_EQ(json::to_sorted(script::program_value(p)),
              R"({"entry":0,"steps":{"0":{"next":1,"operation":{"type":"yield"}},"12":{"next":13,"operation":)"
              R"({"type":"yield"}},"7":{"next":8,"operation":{"type":"yield"}}},"strings":[],"variables":[],"version":4})");
    // Both orders read back to the same program.
    EXPECT_EQ(*script::read_program(text), p);
    EXPECT_EQ(*script::read_program(json::to_sorted(script::program_value(p))), p);
    EXPECT_EQ(*script::program_from_value(script::program_value(p)), p);
    const auto named = script::programs_value({{"b", p}, {"a", v::Program{}}});
    EXPECT_EQ(json::to_sorted(named).substr(0, 40), R"({"a":{"entry":0,"steps":{},"strings":[],)");
}

// ---------------------------------------------------------------- operations

TEST(ScriptOperationReading, AcceptedForms) {
    EXPECT_EQ(op(R"({"type":"return"})"), v::Operation{v::op::Return{}});
    EXPECT_EQ(op(R"({"type":"return","target":5})"), v::Operation{v::op::Return{}});
    EXPECT_EQ(op(R"(["return"])"), v::Operation{v::op::Return{}});
    EXPECT_EQ(op(R"({"type":"yield","target":5})"), v::Operation{v::op::Yield{}});
    EXPECT_EQ(op(R"({"target":7,"type":"goto"})"), v::Operation{v::op::Goto{7}});
    EXPECT_EQ(op(R"({"type":"goto","label":3,"note":"x","target":7})"), v::Operation{v::op::Goto{7}});
    EXPECT_EQ(op(R"(["goto",12])"), v::Operation{v::op::Goto{12}});
    EXPECT_EQ(op(R"({"type":"anchor","value":255})"), v::Operation{v::op::Anchor{255}});
    EXPECT_EQ(op(R"({"type":"increment","destination":{"type":"flag","index":0},"delta":-2147483648})"),
              v::Operation(v::op::Increment{v::Place{}, INT32_MIN}));
    EXPECT_EQ(op(R"({"type":"if","conditions":[],"target":4})"), v::Operation(v::op::If{{}, 4}));
    EXPECT_EQ(op(R"({"type":"unsupported","reason":""})"), v::Operation(v::op::Unsupported{""}));
    EXPECT_EQ(op(R"({"type":"script_rv","save_return":false,"target":9,"expected":2})"),
              v::Operation(v::op::ScriptRv{2, 9, false}));
    EXPECT_EQ(op(R"({"type":"task_pause","label":4294967295})"), v::Operation(v::op::TaskPause{UINT32_MAX}));
    // A destination Place in object, array and integer-tagged form (inside the operation's buffered copy).
    for (std::string_view place : {R"({"index":2,"type":"local"})", R"(["local",2])", R"({"type":1,"index":2})"}) {
        const std::string text = std::string(R"({"type":"increment","delta":1,"destination":)") + std::string(place) + "}";
        EXPECT_EQ(op(text), v::Operation(v::op::Increment{local_place(2), 1})) << place;
    }
}

TEST(ScriptOperationReading, RefusalsWithTextsAndPositions) {
    const std::string tags(kOperationTags);
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"type":"goto"})", "missing field `target` at line 1 column 15"},
        {R"({"target":7})", "missing field `type` at line 1 column 11"},
        {R"([])", "missing field `type` at line 1 column 1"},
        {R"({"type":"goto","type":"end","target":1})", "duplicate field `type` at line 1 column 21"},
        {R"({"type":"Goto","target":1})", "unknown variant `Goto`, expected " + tags + " at line 1 column 14"},
        {R"({"type":"Call"})", "unknown variant `Call`, expected " + tags + " at line 1 column 14"},
        // Reported as soon as the tag is read, before the broken rest.
        {R"({"type":"jump",,})", "unknown variant `jump`, expected " + tags + " at line 1 column 14"},
        {R"({"type":5,"target":1})", "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
        {R"("goto")", "invalid type: string \"goto\", expected internally tagged enum Operation at line 1 column 6"},
        {R"(5)", "invalid type: integer `5`, expected internally tagged enum Operation at line 1 column 1"},
        {R"(null)", "invalid type: null, expected internally tagged enum Operation at line 1 column 4"},
        {R"(["goto"])", "invalid length 0, expected struct variant Operation::Goto with 1 element at line 1 column 8"},
        {R"(["goto",7,8])", "invalid length 2, expected 1 element in sequence at line 1 column 12"},
        {R"(["assign",{"type":"flag","index":1}])",
         "invalid length 1, expected struct variant Operation::Assign with 2 elements at line 1 column 36"},
        {R"(["return",3])", "invalid length 1, expected 0 elements in sequence at line 1 column 12"},
        {R"({"type":"script_rv"})", "missing field `expected` at line 1 column 20"},
        {R"({"type":"goto","target":1,"target":2})", "duplicate field `target` at line 1 column 37"},
        {R"({"type":"goto","target":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 27"},
        {R"({"type":"goto","target":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 35"},
        {R"({"type":"goto","target":7.0})", "invalid type: floating point `7.0`, expected u32 at line 1 column 28"},
        {R"({"type":"anchor","value":256})", "invalid value: integer `256`, expected u8 at line 1 column 29"},
        {R"({"type":"increment","destination":{"type":"flag","index":1},"delta":2147483648})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 79"},
        {R"({"type":"script_rv","expected":1,"target":2,"save_return":1})",
         "invalid type: integer `1`, expected a boolean at line 1 column 60"},
        {R"({"type":"if","conditions":{},"target":4})", "invalid type: map, expected a sequence at line 1 column 40"},
        {R"({"type":"unsupported","reason":7})", "invalid type: integer `7`, expected a string at line 1 column 33"},
        {R"({"type":"increment","delta":1,"destination":{"type":3,"index":2}})",
         "invalid value: integer `3`, expected variant index 0 <= i < 3 at line 1 column 65"},
        {R"({"type":"increment","delta":1,"destination":{"type":-1,"index":2}})",
         "invalid type: integer `-1`, expected variant identifier at line 1 column 66"},
        {R"({"type":"increment","delta":1,"destination":"flag"})",
         "invalid type: string \"flag\", expected internally tagged enum Place at line 1 column 51"},
        // A syntax error after the tag wins over the fields the operation lacks.
        {R"({"type":"goto" "x":1})", "expected `,` or `}` at line 1 column 16"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<v::Operation>(c.text), c.error) << c.text;
}

TEST(ScriptOperationReading, TreePathTakesNoIntegerTagForOperations) {
    // The conversion reads operations from a value tree: their tag is still text only,
    // while nested operands may name their variant by position.
    EXPECT_EQ(tree_error<v::Operation>(R"({"type":5,"target":1})"), "invalid type: integer `5`, expected variant identifier");
    EXPECT_EQ(tree_error<v::Operation>(R"({"type":"increment","delta":1,"destination":{"type":1,"index":2}})"), "<ok>");
    EXPECT_EQ(tree_error<v::Operation>(R"({"type":"goto"})"), "missing field `target`");
    EXPECT_EQ(tree_error<v::Operation>(R"({"type":"goto","type":"end","target":1})"), "duplicate field `type`");
}

// ---------------------------------------------------------------- operands

namespace {

// Wraps an Object as a call target, a Value as its argument, inside an operation.
std::string in_call_op(std::string_view target, std::string_view argument = "") {
    std::string s = R"({"type":"object_call","call":{"function_id":0,"kind":"task","target":)";
    s += target;
    s += R"(,"function":"NullFunction","arguments":[)";
    s += argument;
    s += "]}}";
    return s;
}

std::string op_error(const std::string& text) {
    std::string e = read_error<v::Operation>(text);
    // Operand errors are placed at the end of the operation value.
    const std::string suffix = " at line 1 column " + std::to_string(text.size());
    if (e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
        return e.substr(0, e.size() - suffix.size());
    return e;
}

v::Object object_of(const v::Operation& o) { return std::get<v::op::ObjectCall>(o).call.target; }

}  // namespace

TEST(ScriptOperandReading, ObjectsInsideOperationsAndFromText) {
    v::Object player;
    player.kind = v::Object::Kind::Player;
    for (std::string_view t : {R"({"type":"player"})", R"(["player"])", R"({"type":1})", R"({"type":"player","index":4})"})
        EXPECT_EQ(object_of(op(in_call_op(t))), player) << t;
    v::Object named;
    named.kind = v::Object::Kind::Named;
    named.string = 12;
    for (std::string_view t : {R"({"string":12,"type":"named"})", R"(["named",12])"}) EXPECT_EQ(object_of(op(in_call_op(t))), named);
    v::Object local;
    local.kind = v::Object::Kind::Local;
    local.index = 255;
    EXPECT_EQ(object_of(op(in_call_op(R"({"type":"local","index":255})"))), local);

    struct Case {
        std::string object;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"(["player",4])", "invalid length 1, expected 0 elements in sequence"},
        {R"({"type":"named"})", "missing field `string`"},
        {R"({"type":"named","index":3})", "missing field `string`"},
        {R"({"type":"Named","string":1})", "unknown variant `Named`, expected one of `me`, `player`, `camera`, `named`, `local`"},
        {R"({"type":"Me"})", "unknown variant `Me`, expected one of `me`, `player`, `camera`, `named`, `local`"},
        {R"({"type":"local","index":256})", "invalid value: integer `256`, expected u8"},
        {R"({"type":5})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
        {R"({"type":"me","type":"me"})", "duplicate field `type`"},
        {R"(null)", "invalid type: null, expected internally tagged enum Object"},
    };
    for (const auto& c : cases) EXPECT_EQ(op_error(in_call_op(c.object)), c.error) << c.object;

    // Straight from the text (a native hook's target) the tag must be a string.
    const std::string hook = R"({"function_id":0,"kind":"task","target":{"type":5},"function":"NullFunction","arguments":[]})";
    EXPECT_EQ(read_error<v::Call>(hook), "invalid type: integer `5`, expected variant identifier at line 1 column 49");
}

TEST(ScriptOperandReading, PlacesAndTheirWidths) {
    auto place = [](std::string_view p) {
        return std::string(R"({"type":"increment","delta":1,"destination":)") + std::string(p) + "}";
    };
    v::Place flag;
    flag.index = 65535;
    EXPECT_EQ(op(place(R"({"type":"flag","index":65535})")), v::Operation(v::op::Increment{flag, 1}));
    v::Place property;
    property.kind = v::Place::Kind::Property;
    property.reference = 3;
    for (std::string_view t : {R"({"reference":3,"object":{"type":"me"},"type":"property"})", R"(["property",["me"],3])",
                               R"({"type":"property","object":{"type":"me"},"reference":3})"})
        EXPECT_EQ(op(place(t)), v::Operation(v::op::Increment{property, 1})) << t;
    struct Case {
        std::string place;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"type":"local","index":256})", "invalid value: integer `256`, expected u8"},
        {R"({"type":"flag","index":65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"type":"flag","index":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"type":"flag","index":1.0})", "invalid type: floating point `1.0`, expected u16"},
        {R"({"type":"property","object":{"type":"me"},"reference":65536})", "invalid value: integer `65536`, expected u16"},
        {R"(["property",["me"]])", "invalid length 1, expected struct variant Place::Property with 2 elements"},
        {R"({"type":"flag"})", "missing field `index`"},
        {R"({"type":"Flag","index":1})", "unknown variant `Flag`, expected one of `flag`, `local`, `property`"},
    };
    for (const auto& c : cases) EXPECT_EQ(op_error(place(c.place)), c.error) << c.place;
}

TEST(ScriptOperandReading, ValuesInsideOperationsAndFromText) {
    auto value_of = [](const v::Operation& o) { return std::get<v::op::ObjectCall>(o).call.arguments.at(0); };
    const std::string me = R"({"type":"me"})";
    EXPECT_EQ(value_of(op(in_call_op(me, R"({"type":"integer","value":-2147483648})"))), integer(INT32_MIN));
    v::Value update;
    update.kind = v::Value::Kind::Update;
    update.place = local_place(0);
    update.delta = -1;
    EXPECT_EQ(value_of(op(in_call_op(me, R"({"delta":-1,"place":{"index":0,"type":"local"},"type":"update"})"))), update);
    EXPECT_EQ(value_of(op(in_call_op(me, R"(["update",["local",0],-1])"))), update);
    struct Case {
        std::string value;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"type":"integer","value":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"type":"integer","value":3.0})", "invalid type: floating point `3.0`, expected i32"},
        {R"({"type":"string","index":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"type":"update","place":{"type":"local","index":0}})", "missing field `delta`"},
        {R"("integer")", "invalid type: string \"integer\", expected internally tagged enum Value"},
        {R"(null)", "invalid type: null, expected internally tagged enum Value"},
        {R"({"type":6})", "invalid value: integer `6`, expected variant index 0 <= i < 6"},
    };
    for (const auto& c : cases) EXPECT_EQ(op_error(in_call_op(me, c.value)), c.error) << c.value;
    // Direct from text: the same value; a string index at its limit.
    auto r = json::read_document<v::Value>(R"({"index":4294967295,"type":"string"})");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->index, UINT32_MAX);
    EXPECT_EQ(read_error<v::Value>(R"("x")"), "invalid type: string \"x\", expected internally tagged enum Value at line 1 column 3");
}

TEST(ScriptOperandReading, CallsAndCallKinds) {
    const std::string base = R"("function_id":7,"kind":"task","target":{"type":"me"},"arguments":[])";
    for (std::string_view name : {"sRotate", "srotate", "SROTATE"}) {
        auto r = script::read_call("{" + base + R"(,"function":")" + std::string(name) + "\"}");
        ASSERT_TRUE(r.ok()) << name;
        EXPECT_EQ(r->function, v::FunctionId{1});
        EXPECT_EQ(json::to_compact(*r),
                  R"({"function_id":7,"kind":"task","target":{"type":"me"},"function":"sRotate","arguments":[]})");
    }
    // Keys in another order, an extra key: read, then written in declared order without it.
    auto r = script::read_call(
        R"({"arguments":[],"note":[1,{"a":null}],"target":{"type":"me"},"kind":"task","function":"sRotate","function_id":7})");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(json::to_compact(*r), R"({"function_id":7,"kind":"task","target":{"type":"me"},"function":"sRotate","arguments":[]})");
    EXPECT_EQ(*script::read_call(R"([1,"function",{"type":"me"},"sRotate",[]])"),
              (v::Call{1, v::CallKind::Function, v::Object{}, v::FunctionId{1}, {}}));
    EXPECT_EQ(script::read_call(R"({"function_id":1,"kind":{"task":null},"target":{"type":"me"},"function":"NullFunction","arguments":[]})")->kind,
              v::CallKind::Task);

    struct Case {
        std::string call;
        std::string error;
    };
    auto with = [&](std::string_view function) { return "{" + base + R"(,"function":)" + std::string(function) + "}"; };
    const std::vector<Case> text_cases = {
        {with(R"("sRotatex")"), "function sRotatex absent from VREL386.DEF at line 1 column 90"},
        {with(R"("sRotate ")"), "function sRotate  absent from VREL386.DEF at line 1 column 90"},
        {with(R"("")"), "function  absent from VREL386.DEF at line 1 column 82"},
        {with("7"), "invalid type: integer `7`, expected a string at line 1 column 81"},
        {R"({"function_id":65536,"kind":"task","target":{"type":"me"},"function":"Wait","arguments":[]})",
         "invalid value: integer `65536`, expected u16 at line 1 column 20"},
        {R"({"function_id":-1,"kind":"task","target":{"type":"me"},"function":"Wait","arguments":[]})",
         "invalid value: integer `-1`, expected u16 at line 1 column 17"},
        {R"({"function_id":1.0,"kind":"task","target":{"type":"me"},"function":"Wait","arguments":[]})",
         "invalid type: floating point `1.0`, expected u16 at line 1 column 18"},
        {R"({"function_id":1,"kind":"Task","target":{"type":"me"},"function":"Wait","arguments":[]})",
         "unknown variant `Task`, expected one of `task`, `multitask`, `function` at line 1 column 30"},
        {R"({"function_id":1,"kind":{"task":1},"target":{"type":"me"},"function":"Wait","arguments":[]})",
         "invalid type: integer `1`, expected unit at line 1 column 33"},
        {R"({"function_id":1,"kind":2,"target":{"type":"me"},"function":"Wait","arguments":[]})",
         "expected value at line 1 column 25"},
        {R"({"function_id":1,"kind":"task","target":{"type":"me"},"function":"Wait"})", "missing field `arguments` at line 1 column 71"},
        {R"({"function_id":1,"target":{"type":"me"},"function":"Wait"})", "missing field `kind` at line 1 column 57"},
        {R"({"function_id":1,"kind":"task","target":{"type":"me"},"function":"Wait","arguments":null})",
         "invalid type: null, expected a sequence at line 1 column 88"},
        {R"([1,"function",{"type":"me"},"sRotate"])", "invalid length 4, expected struct Call with 5 elements at line 1 column 37"},
    };
    for (const auto& c : text_cases) EXPECT_EQ(read_error<v::Call>(c.call), c.error) << c.call;

    // Inside an operation (a buffered copy) the kind also takes {} as the unit, and more shapes are named.
    auto kind_op = [](std::string_view kind) {
        return std::string(R"({"type":"call","call":{"function_id":1,"kind":)") + std::string(kind) +
               R"(,"target":{"type":"me"},"function":"Wait","arguments":[]}})";
    };
    EXPECT_EQ(std::get<v::op::CallOp>(op(kind_op(R"({"task":{}})"))).call.kind, v::CallKind::Task);
    EXPECT_EQ(std::get<v::op::CallOp>(op(kind_op(R"({"multitask":null})"))).call.kind, v::CallKind::Multitask);
    EXPECT_EQ(op_error(kind_op("{}")), "invalid value: map, expected map with a single key");
    EXPECT_EQ(op_error(kind_op("2")), "invalid type: integer `2`, expected string or map");
    EXPECT_EQ(op_error(kind_op(R"({"task":1})")), "invalid type: integer `1`, expected unit");
    EXPECT_EQ(op_error(R"({"type":"call","call":[1,"task",{"type":"me"},"Wait",[],0]})"),
              "invalid length 6, expected 5 elements in sequence");
    EXPECT_EQ(op_error(R"({"type":"call","call":{"function_id":1,"kind":"task","target":{"type":"me"},"function":"Nope","arguments":[]}})"),
              "function Nope absent from VREL386.DEF");
}

TEST(ScriptOperandReading, FormulasAndConditions) {
    auto assign = [](std::string_view formula) {
        return std::string(R"({"type":"assign","destination":{"type":"flag","index":0},"formula":)") + std::string(formula) + "}";
    };
    const auto two_plus_three = op(assign(R"({"first":{"type":"integer","value":2},"rest":[[1,{"type":"integer","value":3}]]})"));
    EXPECT_EQ(std::get<v::op::Assign>(two_plus_three).formula, (v::Formula{integer(2), {{std::uint8_t{1}, integer(3)}}}));
    const auto code10 = op(assign(R"({"first":{"type":"integer","value":2},"rest":[[10,{"type":"integer","value":3}]]})"));
    EXPECT_EQ(std::get<v::op::Assign>(code10).formula.rest.at(0).first, 10);
    EXPECT_EQ(json::to_compact(std::get<v::op::Assign>(op(assign(R"({"rest":[],"first":["integer",1]})"))).formula),
              R"({"first":{"type":"integer","value":1},"rest":[]})");
    struct Case {
        std::string formula;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"first":{"type":"integer","value":2},"rest":[[1]]})", "invalid length 1, expected a tuple of size 2"},
        {R"({"first":{"type":"integer","value":2},"rest":[[1,{"type":"integer","value":3},0]]})",
         "invalid length 3, expected 2 elements in sequence"},
        {R"({"first":{"type":"integer","value":2},"rest":[{"op":1}]})", "invalid type: map, expected a tuple of size 2"},
        {R"({"first":{"type":"integer","value":2},"rest":[[256,{"type":"integer","value":3}]]})",
         "invalid value: integer `256`, expected u8"},
        {R"({"first":{"type":"integer","value":2}})", "missing field `rest`"},
        {R"(5)", "invalid type: integer `5`, expected struct Formula"},
    };
    for (const auto& c : cases) EXPECT_EQ(op_error(assign(c.formula)), c.error) << c.formula;

    auto if_op = [](std::string_view condition) {
        return std::string(R"({"type":"if","target":1,"conditions":[)") + std::string(condition) + "]}";
    };
    const auto arr = op(if_op(R"([{"type":"integer","value":1},0,{"type":"integer","value":1},0])"));
    EXPECT_EQ(std::get<v::op::If>(arr).conditions.at(0), (v::Condition{integer(1), 0, integer(1), 0}));
    const auto six = op(if_op(R"({"lhs":["integer",1],"comparison":6,"rhs":["integer",1],"conjunction":0})"));
    EXPECT_EQ(std::get<v::op::If>(six).conditions.at(0).comparison, 6);
    EXPECT_EQ(op_error(if_op(R"({"lhs":["integer",1],"comparison":256,"rhs":["integer",1],"conjunction":0})")),
              "invalid value: integer `256`, expected u8");
    EXPECT_EQ(op_error(if_op(R"([["integer",1],0,["integer",1]])")), "invalid length 3, expected struct Condition with 4 elements");
}

// ---------------------------------------------------------------- programs

TEST(ScriptProgramReading, DefaultsAndArrayForm) {
    auto p = script::read_program(R"({"version":4,"entry":0,"steps":{}})");
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p->variables.empty() && p->strings.empty() && p->steps.empty());
    EXPECT_EQ(script::program_text(*p), R"({"version":4,"entry":0,"variables":[],"strings":[],"steps":{}})");
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        // The length names the position of the missing field.
        {R"([4,0])", "invalid length 4, expected struct Program with 5 elements at line 1 column 4"},
        {R"([4,0,[],[]])", "invalid length 4, expected struct Program with 5 elements at line 1 column 10"},
        {R"([4])", "invalid length 1, expected struct Program with 5 elements at line 1 column 2"},
        {R"({"version":4,"entry":0})", "missing field `steps` at line 1 column 22"},
        {R"({"version":4,"steps":{}})", "missing field `entry` at line 1 column 23"},
        {R"({"version":4,"entry":0,"steps":[]})", "invalid type: sequence, expected a map at line 1 column 31"},
        {R"({"version":4,"entry":0,"variables":[2147483648],"steps":{}})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 46"},
        {R"({"version":4,"version":4,"entry":0,"steps":{}})", "duplicate field `version` at line 1 column 22"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<v::Program>(c.text), c.error) << c.text;
    auto a = script::read_program(R"([4,9,[-1],["x"],{"9":{"next":9,"operation":["unsupported","bad"]}}])");
    ASSERT_TRUE(a.ok()) << error_of(a);
    EXPECT_EQ(a->entry, 9u);
    EXPECT_EQ(a->steps.at(9).operation, v::Operation(v::op::Unsupported{"bad"}));
}

TEST(ScriptProgramReading, StepKeys) {
    auto steps_text = [](std::string_view members) {
        return std::string(R"({"version":4,"entry":0,"extra":{"x":[1]},"steps":{)") + std::string(members) + "}}";
    };
    const std::string yield = R"({"next":1,"operation":{"type":"yield"}})";
    const std::string ret = R"({"next":3,"operation":{"type":"return"}})";
    auto p = script::read_program(steps_text("\"10\":" + yield + ",\"2\":" + yield + ",\"2\":" + ret + ",\"4294967295\":" + yield));
    ASSERT_TRUE(p.ok()) << error_of(p);
    std::vector<std::uint32_t> keys;
    for (const auto& [k, s] : p->steps) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{2, 10, 4294967295u}));
    EXPECT_EQ(p->steps.at(2).operation, v::Operation(v::op::Return{}));  // the later duplicate wins

    struct Case {
        std::string key;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a", "invalid value: expected key to be a number in quotes"},
        {"", "invalid value: expected key to be a number in quotes"},
        {" 1", "invalid value: expected key to be a number in quotes"},
        {"1 ", "expected `\"`"},
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
    };
    for (const auto& c : cases) {
        const std::string e = read_error<v::Program>(steps_text("\"" + c.key + "\":" + yield));
        EXPECT_EQ(e.substr(0, c.error.size()), c.error) << c.key << ": " << e;
    }
    EXPECT_EQ(read_error<v::Step>(R"({"next":1})"), "missing field `operation` at line 1 column 9");
    EXPECT_EQ(read_error<v::Step>(R"({"next":-1,"operation":{"type":"yield"}})"),
              "invalid value: integer `-1`, expected u32 at line 1 column 10");
}

// ---------------------------------------------------------------- definition names

TEST(ScriptDefinitionReading, NamesAndRecords) {
    auto d = script::read_definition(
        R"({"functions":[{"name":"nullfunction","param_count":255,"kind":"task"},{"kind":"function","param_count":0,"name":"SROTATE"}],)"
        R"("flags":[{"name":"f","flag_type":"bool","initial_value":-2147483648}],"references":["address","NEXT","address"],"attributes":[]})");
    ASSERT_TRUE(d.ok()) << error_of(d);
    EXPECT_EQ(d->functions.at(0).name, v::FunctionId{0});
    EXPECT_EQ(d->functions.at(1).name, v::FunctionId{1});
    EXPECT_EQ(d->references, (std::vector<v::ReferenceId>{v::ReferenceId{0}, v::ReferenceId{1}, v::ReferenceId{0}}));
    EXPECT_EQ(json::to_compact(*d),
              R"({"functions":[{"name":"NullFunction","param_count":255,"kind":"task"},{"name":"sRotate","param_count":0,"kind":"function"}],)"
              R"("flags":[{"name":"f","flag_type":"bool","initial_value":-2147483648}],"references":["address","next","address"],"attributes":[]})");

    auto defn = [](std::string_view functions, std::string_view refs) {
        return std::string(R"({"functions":)") + std::string(functions) + R"(,"flags":[],"references":)" + std::string(refs) +
               R"(,"attributes":[]})";
    };
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"functions":[],"flags":[],"references":[]})", "missing field `attributes` at line 1 column 42"},
        {defn("[]", R"(["address",0])"), "invalid type: integer `0`, expected a string at line 1 column 52"},
        {defn("[]", R"(["address","adress","nope"])"), "reference adress absent from VREL386.DEF at line 1 column 59"},
        {defn("[]", R"(["addresS "])"), "reference addresS  absent from VREL386.DEF at line 1 column 51"},
        {defn(R"([{"name":"","param_count":0,"kind":"task"}])", "[]"), "function  absent from VREL386.DEF at line 1 column 24"},
        {defn(R"([{"name":"Wai","param_count":0,"kind":"task"}])", "[]"), "function Wai absent from VREL386.DEF at line 1 column 27"},
        {defn(R"([{"name":"nullfunctioN\u00e9","param_count":0,"kind":"task"}])", "[]"),
         "function nullfunctioN\xc3\xa9 absent from VREL386.DEF at line 1 column 42"},
        {defn(R"([{"name":"Wait","param_count":256,"kind":"task"}])", "[]"),
         "invalid value: integer `256`, expected u8 at line 1 column 46"},
        {defn(R"([{"name":"Wait","param_count":1,"name":"Wait","kind":"task"}])", "[]"),
         "duplicate field `name` at line 1 column 51"},
        {defn(R"([{"name":"Wait","param_count":1}])", "[]"), "missing field `kind` at line 1 column 44"},
        {R"({"functions":[],"flags":[{"name":"f","initial_value":1}],"references":[],"attributes":[]})",
         "missing field `flag_type` at line 1 column 54"},
        {R"([[],[],[]])", "invalid length 3, expected struct Definition with 4 elements at line 1 column 9"},
        {defn(R"([["Wait",1]])", "[]"), "invalid length 2, expected struct Function with 3 elements at line 1 column 23"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<v::Definition>(c.text), c.error) << c.text;
}

// ---------------------------------------------------------------- round trips

TEST(ScriptRecordRoundTrips, RandomProgramsThroughTextAndTree) {
    kelva_fixtures::ScriptRecordMaker maker(20261217);
    for (int i = 0; i < 40; ++i) {
        const v::Program p = maker.program(i == 0 ? 0 : static_cast<std::size_t>(17 + i * 7));
        const std::string text = script::program_text(p);
        auto back = script::read_program(text);
        ASSERT_TRUE(back.ok()) << error_of(back);
        ASSERT_EQ(*back, p);
        EXPECT_EQ(script::program_text(*back), text);
        // The tree holds exactly what the text holds; sorted, it still reads back equal.
        const json::Value tree = script::program_value(p);
        auto parsed = json::parse(text);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(tree, *parsed);
        auto from_sorted = script::read_program(json::to_sorted(tree));
        ASSERT_TRUE(from_sorted.ok()) << error_of(from_sorted);
        EXPECT_EQ(*from_sorted, p);
        auto from_tree = script::program_from_value(tree);
        ASSERT_TRUE(from_tree.ok()) << error_of(from_tree);
        EXPECT_EQ(*from_tree, p);
    }
}

TEST(ScriptRecordRoundTrips, RandomDefinitionsAndHooks) {
    kelva_fixtures::ScriptRecordMaker maker(7);
    for (int i = 0; i < 30; ++i) {
        const v::Definition d = maker.definition();
        const std::string text = json::to_compact(d);
        auto back = script::read_definition(text);
        ASSERT_TRUE(back.ok()) << error_of(back);
        EXPECT_EQ(*back, d);
        EXPECT_EQ(json::to_compact(*back), text);
        EXPECT_EQ(json::to_value(d), *json::parse(text));

        // The audit report's hook: indented, and read back from that text.
        const v::Call hook = maker.call(3);
        json::Writer w(json::Writer::Style::Pretty);
        script::write_hook(w, &hook);
        auto hook_back = script::read_call(w.out());
        ASSERT_TRUE(hook_back.ok()) << error_of(hook_back);
        EXPECT_EQ(*hook_back, hook);
    }
    json::Writer none(json::Writer::Style::Pretty);
    script::write_hook(none, nullptr);
    EXPECT_EQ(none.out(), "null");
}

TEST(ScriptRecordRoundTrips, DeeplyNestedCallsUpToTheNestingLimit) {
    v::Value inner = integer(1);
    for (int i = 0; i < 20; ++i) {
        v::Call c;
        c.arguments.push_back(inner);
        v::Value outer;
        outer.kind = v::Value::Kind::Call;
        outer.call = v::Boxed<v::Call>(c);
        inner = outer;
    }
    const std::string text = json::to_compact(inner);
    auto back = json::read_document<v::Value>(text);
    ASSERT_TRUE(back.ok()) << error_of(back);
    EXPECT_EQ(*back, inner);
    EXPECT_EQ(json::to_compact(*back), text);
    // Far beyond the reader's limit, a clear refusal instead of a crash.
    std::string too_deep;
    for (int i = 0; i < 200; ++i) too_deep += R"({"type":"call","call":{"function_id":0,"kind":"function","target":{"type":"me"},"function":"Wait","arguments":[)";
    too_deep += R"({"type":"integer","value":1})";
    for (int i = 0; i < 200; ++i) too_deep += "]}}";
    EXPECT_NE(read_error<v::Value>(too_deep).find("recursion limit exceeded"), std::string::npos);
}

TEST(ScriptOperationReading, TagFirstAndTagLastReadAlike) {
    // Written operations carry their tag first and are read as they come; any other
    // order is held back and read afterwards. Both must give the same records and the
    // same refusals (positions aside), whatever the members hold.
    const std::vector<std::string> bodies = {
        R"("target":7)",
        R"("target":7,"target":8)",
        R"("target":7,"type":"end")",
        R"("label":3,"target":4294967295,"note":[{"a":null}])",
        R"("destination":{"type":1,"index":2},"delta":1)",
        R"("destination":["property",[4,9],3],"delta":-1)",
        R"("call":{"function_id":1,"kind":{"task":{}},"target":{"type":"me"},"function":"wait","arguments":[["call",[0,"function",["me"],"health",[]]]]})",
        R"("call":{"function_id":1,"kind":"task","target":{"type":"me"},"function":"Nope","arguments":[]})",
        R"("formula":{"first":["integer",1],"rest":[[1,{"type":"read","place":{"type":"flag","index":70000}}]]},"destination":["flag",1])",
        R"("conditions":[[["integer",1],0,["string",4],0]],"target":2)",
        R"("expected":1,"target":2,"save_return":1)",
        R"("reason":"\u00e9\n")",
    };
    for (std::string_view tag : {"goto", "task_stop", "increment", "call", "assign", "if", "script_rv", "unsupported", "yield"}) {
        for (const auto& body : bodies) {
            const std::string first = "{\"type\":\"" + std::string(tag) + "\"," + body + "}";
            const std::string last = "{" + body + ",\"type\":\"" + std::string(tag) + "\"}";
            auto a = json::read_document<v::Operation>(first);
            auto b = json::read_document<v::Operation>(last);
            ASSERT_EQ(a.ok(), b.ok()) << first << " | " << error_of(a) << " | " << error_of(b);
            if (a.ok()) EXPECT_EQ(*a, *b) << first;
            else EXPECT_EQ(a.error().message(), b.error().message()) << first;
        }
    }
    // Members the variant skips still count against the nesting limit, as when held back.
    auto nested = [](int depth, bool tag_first) {
        const std::string deep = std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
        return tag_first ? R"({"type":"yield","x":)" + deep + "}" : R"({"x":)" + deep + R"(,"type":"yield"})";
    };
    for (bool tag_first : {true, false}) {
        EXPECT_EQ(read_error<v::Operation>(nested(126, tag_first)), "<ok>");
        EXPECT_NE(read_error<v::Operation>(nested(127, tag_first)).find("recursion limit exceeded"), std::string::npos);
    }
}
