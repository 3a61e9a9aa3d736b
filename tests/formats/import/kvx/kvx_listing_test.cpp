// labels: maps
#include "formats/import/kvx/kvx_listing.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/script_assembler.hpp"

namespace ls = olvex::import::kvx::script;
using kelva_fixtures::Code;
using kelva_fixtures::ConditionFields;
using kelva_fixtures::FormulaFields;
using kelva_fixtures::ObjectRef;
using kelva_fixtures::Operand;
using kelva_fixtures::ScriptAssembler;
using Line = ls::ListingLine;

namespace {

ls::ScriptDefinitions definitions() {
    using olvex::import::vrel_def::VrelFlag;
    using olvex::import::vrel_def::VrelFunction;
    using K = olvex::import::vrel_def::VrelFunctionKind;
    ls::ScriptDefinitions d;
    d.functions = {VrelFunction{"NullFunction", K::Function, 0}, VrelFunction{"Addlog", K::Function, 1},
                   VrelFunction{"MoveByAxis", K::Task, 2},       VrelFunction{"SetMyAttr", K::Function, 2},
                   VrelFunction{"PlayAnimation", K::Task, 1},     VrelFunction{"WaitPlayerAnimFrame", K::Task, 1}};
    d.flags = {VrelFlag{"Started", "bool", 0}};
    d.references = {"Health", "Speed"};
    d.attributes = {"strength", "agility"};
    d.animations = {"walk", "run"};
    return d;
}
const ls::ScriptDefinitions kDefs = definitions();

std::vector<Line> list(const Code& code, const ls::ScriptDefinitions* defs = &kDefs,
                       std::vector<std::string> strings = {}, std::int64_t start = 0) {
    ls::ScriptListing l;
    l.code = code;
    l.definitions = defs;
    l.strings = std::move(strings);
    ls::list_script(l, start);
    return l.lines;
}

std::string one_line(const Code& code, const ls::ScriptDefinitions* defs = &kDefs, std::vector<std::string> strings = {}) {
    const auto lines = list(code, defs, std::move(strings));
    return lines.size() == 1 ? lines[0].text : "<" + std::to_string(lines.size()) + " lines>";
}

Code assemble(const std::function<void(ScriptAssembler&)>& build) {
    ScriptAssembler a;
    build(a);
    return a.finish();
}

}  // namespace

TEST(KvxListing, StatementTexts) {
    struct Case {
        const char* what;
        Code code;
        std::string text;
        const ls::ScriptDefinitions* defs = &kDefs;
    };
    const std::vector<Case> cases = {
        {"goto", {4, 16, 0, 0, 0}, "Goto 0010"},
        {"goto wide", {4, 0x45, 0x23, 0x01, 0x00}, "Goto 12345"},
        {"end", {5, 0, 0, 0, 0}, "End"},
        {"end with target", {5, 0xAB, 0, 0, 0}, "End 00AB"},
        {"gosub", {17, 2, 0, 0, 0}, "Gosub 0002"},
        {"local assignment", {10, 3, 7, 5, 0, 0, 0, 0}, "var3 = 5"},
        {"formula with operators",
         assemble([](auto& a) {
             a.assign_local(1, FormulaFields{Operand::int7(2), {{3, Operand::local(4)}, {6, Operand::flag(9)}}});
         }),
         "var1 = 2 * var4 >> Flag9"},
        {"formula ending in ++", assemble([](auto& a) { a.assign_local(2, FormulaFields{Operand::local(2), {}, 10}); }),
         "var2 = var2++"},
        {"formula ending in --", assemble([](auto& a) { a.assign_flag(0, FormulaFields{Operand::flag(0), {}, 11}); }),
         "Started = Started--"},
        {"flag without a definition", assemble([](auto& a) { a.assign_flag(7, FormulaFields{Operand::int7(1), {}}); }),
         "Flag7 = 1"},
        {"property assignment",
         assemble([](auto& a) { a.assign_property(ObjectRef::player(), 1, FormulaFields{Operand::int22(3), {}}); }),
         "Player.Speed = 3"},
        {"property without definitions",
         assemble([](auto& a) { a.assign_property(ObjectRef::local(2), 5, FormulaFields{Operand::int7(-1), {}}); }),
         "var2.ref_5 = -1"},
        {"increment", assemble([](auto& a) { a.increment(ObjectRef::camera(), 0, 1); }), "Camera.Health++"},
        {"decrement of an unknown object kind", {16, 9, 0, 0}, "ObjectType9.Health--"},
        {"named object", assemble([](auto& a) { a.increment(ObjectRef::named(1), 0, 1); }), "strings[1].Health++"},
        {"call", assemble([](auto& a) { a.call(0, 4, {Operand::int7(1)}); }), "PlayAnimation(run)"},
        {"@ call", assemble([](auto& a) { a.call(1, 4, {Operand::int7(7)}); }), "@PlayAnimation(7)"},
        {"function-kind call", assemble([](auto& a) { a.call(2, 0); }), "NullFunction()"},
        {"unknown function", {0, 40, 0, 0}, "func_40()"},
        {"object call statement with @",
         assemble([](auto& a) { a.object_call(ObjectRef::player(), 1, 5, {Operand::int7(0)}); }),
         "Player.@WaitPlayerAnimFrame(walk)"},
        {"ykd label", assemble([](auto& a) { a.call(0, 1, {Operand::int7(0x204F4C53)}); }), "Addlog(\"SLO \")"},
        {"ykd label with an unprintable byte", assemble([](auto& a) { a.call(0, 1, {Operand::int7(0x1F4F4C53)}); }),
         "Addlog(525290579)"},
        {"axis", assemble([](auto& a) { a.call(0, 2, {Operand::int7(2), Operand::int7(2)}); }), "MoveByAxis(axis_z, 2)"},
        {"axis out of range", assemble([](auto& a) { a.call(0, 2, {Operand::int7(3), Operand::int7(0)}); }),
         "MoveByAxis(3, 0)"},
        {"attribute", assemble([](auto& a) { a.call(0, 3, {Operand::int7(1), Operand::local(1)}); }),
         "SetMyAttr(agility, var1)"},
        {"attribute without definitions", assemble([](auto& a) { a.call(0, 3, {Operand::int7(1), Operand::int7(1)}); }),
         "func_3(1, 1)", nullptr},
        {"string argument", assemble([](auto& a) { a.call(0, 1, {Operand::string(0)}); }), "Addlog(strings[0])"},
        {"anchor", {23, 4}, "<Anchor>=4"},
        {"task stop", {27, 1, 0, 0, 0}, "<TaskStop(0001)>"},
        {"return", {18}, "Return"},
        {"endint", {19}, "Endint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(one_line(c.code, c.defs), c.text);
    }
}

TEST(KvxListing, StringsAndNegativeIndices) {
    // A string operand as a statement prints the string quoted; negative indices count as 0.
    EXPECT_EQ(one_line({21, 1, 0, 0, 0}, &kDefs, {"a", "door"}), "\"door\"");
    EXPECT_EQ(one_line({21, 0xFF, 0xFF, 0xFF, 0xFF}, &kDefs, {"a"}), "\"a\"");
    EXPECT_EQ(one_line({21, 5, 0, 0, 0}, &kDefs, {"a"}), "strings[5]");
    EXPECT_EQ(one_line({15, 4, 0, 1, 0}, &kDefs, {"GUARD"}), "GUARD.Speed++");
}

TEST(KvxListing, IfBlocksNestAndCarryDepth) {
    ScriptAssembler a;
    auto outer = a.label();
    auto inner = a.label();
    a.if_({{Operand::local(1), 0, Operand::int7(2), std::nullopt}}, outer)
        .if_({{Operand::flag(0, 10), 5, Operand::call_value(0, {}), 2},
              {Operand::property(ObjectRef::me(), 0, 11), 1, Operand::string(0), std::nullopt}},
             inner)
        .ret()
        .bind(inner)
        .endint()
        .bind(outer)
        .ret();
    const auto lines = list(a.finish(), &kDefs, {"x"});
    const std::vector<Line> expected = {
        {"if var1 = 2", 0, 0},
        {"if Started >= NullFunction() or Me.Health != \"x\"", 15, 1},
        {"Return", 42, 2},
        {"Endint", 43, 1},
        {"Return", 44, 0},
    };
    EXPECT_EQ(lines, expected);
}

TEST(KvxListing, ScriptRvBlocksCoverFourBytes) {
    // The block holds the four bytes behind the header.
    const auto lines = list({30, 3, 18, 19, 18, 18, 18});
    const std::vector<Line> expected = {
        {"if <ScriptRv> = 3", 0, 0}, {"Return", 2, 1}, {"Endint", 3, 1}, {"Return", 4, 1}, {"Return", 5, 1},
        {"Return", 6, 0}};
    EXPECT_EQ(lines, expected);
    // As an operand the form shows its four block bytes.
    EXPECT_EQ(one_line({17, 0, 0, 0, 0}), "Gosub 0000");
    ls::ScriptListing l;
    const Code code = {30, 1, 0xAB, 0x01, 0x00, 0xFF};
    l.code = code;
    EXPECT_EQ(*ls::operand_text(l, ls::TextMode::Argument, nullptr), "if <ScriptRv> = 1 [block AB 01 00 FF]");
}

TEST(KvxListing, FailuresInsideBlocksBecomeErrorLines) {
    // If block ending at 19; the statement at 16 has an unknown opcode; listing resumes at the block end.
    ScriptAssembler a;
    a.if_to({{Operand::local(0), 0, Operand::int7(1), std::nullopt}}, 19).raw({18, 0x63, 1, 2}).ret();
    const auto lines = list(a.finish());
    const std::vector<Line> expected = {
        {"if var0 = 1", 0, 0},
        {"Return", 15, 1},
        {"<error: unknown opcode 0x63>", 17, 1},
        {"Return", 19, 0},
    };
    EXPECT_EQ(lines, expected);
}

TEST(KvxListing, TopLevelFailureEndsTheListing) {
    EXPECT_EQ(list({18, 4, 1, 0}), (std::vector<Line>{{"Return", 0, 0}, {"<error: unexpected end of script>", 2, 0}}));
    EXPECT_EQ(list({18, 24, 18}), (std::vector<Line>{{"Return", 0, 0}, {"<error: unknown opcode 0x18>", 2, 0}}));
    // Condition operand errors push no header line.
    EXPECT_EQ(list({3, 10}), (std::vector<Line>{{"<error: unexpected end of script>", 2, 0}}));
}

TEST(KvxListing, InlineIfInsideAnArgument) {
    // An if met as an operand lists its block inline.
    ScriptAssembler a;
    const std::uint8_t block_end = 21;
    a.call(0, 1, {}).raw({3, 10, 1, 0, 0, 7, 1, 0, 0, 0, 0});  // the if header
    a.raw({block_end, 0, 0, 0, 18, 19});
    Code code = a.finish();
    code[3] = 1;  // Addlog takes one argument: the inline if
    const auto lines = list(code);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "Addlog(if var1 = 1 { 19:Return; 20:Endint })");
}

TEST(KvxListing, DeepNestingNeitherRecursesNorCrashes) {
    // Twenty thousand nested block ifs, each ending at the code's end.
    Code code;
    constexpr int kDepth = 20000;
    for (int i = 0; i < kDepth; ++i) {
        const Code head = {3, 7, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
        code.insert(code.end(), head.begin(), head.end());
    }
    code.push_back(18);
    const auto lines = list(code);
    ASSERT_EQ(lines.size(), std::size_t(kDepth) + 1);
    EXPECT_EQ(lines.back(), (Line{"Return", code.size() - 1, kDepth}));

    // The same depth reached through inline ifs stops at the operand nesting limit.
    Code inline_code = {0, 1, 0, 1};  // Addlog with one argument
    for (int i = 0; i < kDepth; ++i) {
        const Code head = {3, 7, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
        inline_code.insert(inline_code.end(), head.begin(), head.end());
    }
    const auto inline_lines = list(inline_code);
    ASSERT_FALSE(inline_lines.empty());
    EXPECT_NE(inline_lines[0].text.find("nesting limit exceeded"), std::string::npos);
}

TEST(KvxListing, ReReadsAfterBlockFailuresAreBounded) {
    // Failures inside blocks resume at the block's end, before where they stopped.
    // These repeating patterns chain such re-reads; unbounded, their cost grows with
    // the square of the code's length.
    const std::vector<Code> patterns = {{1, 3, 5, 30, 10, 10}, {7, 30, 10, 10, 0, 3}, {6, 30, 0, 30, 30, 1, 10}};
    constexpr std::size_t kLength = 20000;
    const std::uint64_t budget = ls::kReadsPerCodeByte * kLength + ls::kReadAllowance;
    for (const Code& pattern : patterns) {
        Code code;
        for (std::size_t i = 0; i < kLength; ++i) code.push_back(pattern[i % pattern.size()]);
        ls::ScriptListing l;
        l.code = code;
        ls::list_script(l, 0);
        ASSERT_FALSE(l.lines.empty());
        EXPECT_EQ(l.lines.back().text, std::string("<error: ") + ls::kWorkLimitExceeded + ">");
        EXPECT_LE(l.reads, budget);
    }

    // Ordinary code, however long, reads each byte once and lists to the end.
    Code plain;
    for (std::size_t i = 0; i < kLength; ++i) {
        const Code assign = {10, 1, 7, 5, 0, 0, 0, 1, 7, 2, 0, 0, 0, 0};  // var1 = 5 + 2
        plain.insert(plain.end(), assign.begin(), assign.end());
    }
    ls::ScriptListing l;
    l.code = plain;
    ls::list_script(l, 0);
    ASSERT_EQ(l.lines.size(), kLength);
    EXPECT_EQ(l.lines.back().text, "var1 = 5 + 2");
    EXPECT_EQ(l.reads, plain.size());
}

TEST(KvxListing, StartPosition) {
    EXPECT_EQ(list({19, 18}, &kDefs, {}, 1), (std::vector<Line>{{"Return", 1, 0}}));
    EXPECT_EQ(list({19, 18}, &kDefs, {}, -5).size(), 2u);
    EXPECT_TRUE(list({19, 18}, &kDefs, {}, 2).empty());
}
