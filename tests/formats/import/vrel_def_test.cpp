// labels: ini
#include "formats/import/vrel_def.hpp"

#include <gtest/gtest.h>

#include "fixtures/vrel_def_writer.hpp"

using namespace olvex::import::vrel_def;
using kelva_fixtures::VrelDefWriter;

namespace {

VrelDef parse_ok(const std::string& text) {
    auto r = parse_vrel_def(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() ? r.value() : VrelDef{};
}

const VrelFunction kNull{"NullFunction", VrelFunctionKind::Function, 0};

}  // namespace

TEST(VrelDef, EmptyOrCommentOnlyTextHoldsOnlyTheBuiltInFunction) {
    for (const char* text : {"", "; nothing here\n\n   ; more\r\n", "\n\n\n"}) {
        const VrelDef def = parse_ok(text);
        ASSERT_EQ(def.functions.size(), 1u) << text;
        EXPECT_EQ(def.functions[0], kNull);
        EXPECT_TRUE(def.flags.empty());
        EXPECT_TRUE(def.references.empty());
        EXPECT_TRUE(def.attributes.empty());
        EXPECT_TRUE(def.animations.empty());
    }
}

TEST(VrelDef, SampleFileReadsEveryList) {
    const VrelDef def = parse_ok(VrelDefWriter::sample());
    const std::vector<VrelFunction> functions = {kNull,
                                                 {"Rnd", VrelFunctionKind::Function, 1},
                                                 {"SMove", VrelFunctionKind::Task, 3},
                                                 {"Wait", VrelFunctionKind::Multitask, 1}};
    EXPECT_EQ(def.functions, functions);
    const std::vector<VrelFlag> flags = {{"Debug", "bool", 0}, {"Lives", "number", 3}};
    EXPECT_EQ(def.flags, flags);
    EXPECT_EQ(def.references, (std::vector<std::string>{"Health", "Strength"}));
    EXPECT_EQ(def.attributes, (std::vector<std::string>{"ATTR_HEALTH", "ATTR_SPEED"}));
    EXPECT_EQ(def.animations, (std::vector<std::string>{"ANIM_IDLE", "ANIM_WALK"}));
}

TEST(VrelDef, FunctionLineWithCaseSpacingAndComment) {
    const VrelDef def = parse_ok("[functions]\n  TASK \t SMove   PARMS  +3   ; move it\r\n");
    ASSERT_EQ(def.functions.size(), 2u);
    EXPECT_EQ(def.functions[1], (VrelFunction{"SMove", VrelFunctionKind::Task, 3}));
}

TEST(VrelDef, FunctionAndFlagValuesAtTheirLimits) {
    const VrelDef def = parse_ok(
        "[functions]\nfunction A parms 0\nfunction B parms 255\nfunction C parms 007\n"
        "[flags]\nBOOL F1 TRUE\nflipflop F2 False\nnumber F3 -2147483648\nNumber F4 +2147483647\n");
    ASSERT_EQ(def.functions.size(), 4u);
    EXPECT_EQ(def.functions[1].parameter_count, 0);
    EXPECT_EQ(def.functions[2].parameter_count, 255);
    EXPECT_EQ(def.functions[3].parameter_count, 7);
    const std::vector<VrelFlag> flags = {{"F1", "BOOL", 1},
                                         {"F2", "flipflop", 0},
                                         {"F3", "number", INT32_MIN},
                                         {"F4", "Number", INT32_MAX}};
    EXPECT_EQ(def.flags, flags);
}

TEST(VrelDef, BadLinesFailWithTheirMessage) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[functions]\ntask SMove parms\n", "functions line 2: expected kind name parms count"},
        {"[functions]\ntask SMove parms 3 extra\n", "functions line 2: expected kind name parms count"},
        {"[functions]\ntask SMove params 3\n", "functions line 2: expected kind name parms count"},
        {"[functions]\nprocedure SMove parms 3\n", "functions line 2: unknown declaration procedure"},
        {"[functions]\nTasks SMove parms 3\n", "functions line 2: unknown declaration Tasks"},
        {"[functions]\ntask SMove parms 256\n", "functions line 2: invalid parameter count 256"},
        {"[functions]\ntask SMove parms -1\n", "functions line 2: invalid parameter count -1"},
        {"[functions]\ntask SMove parms 3a\n", "functions line 2: invalid parameter count 3a"},
        {"[functions]\ntask SMove parms +\n", "functions line 2: invalid parameter count +"},
        {"[functions]\ntask SMove parms ++3\n", "functions line 2: invalid parameter count ++3"},
        // A header followed by another word is an ordinary line of the current section.
        {"[functions]\n[flags] now\n", "functions line 2: expected kind name parms count"},
        {"[flags]\nbool F\n", "flags line 2: expected type name value"},
        {"[flags]\nbool F 1 2\n", "flags line 2: expected type name value"},
        {"[flags]\nint F 1\n", "flags line 2: unknown type int"},
        {"[flags]\nnumber F 2147483648\n", "flags line 2: invalid initial value 2147483648"},
        {"[flags]\nnumber F -2147483649\n", "flags line 2: invalid initial value -2147483649"},
        {"[flags]\nbool F yes\n", "flags line 2: invalid initial value yes"},
        {"[flags]\nnumber F 1.5\n", "flags line 2: invalid initial value 1.5"},
        // Blank and comment-only lines count in the line number.
        {"\n\n[flags]\nbool\n", "flags line 4: expected type name value"},
        {"\r\n; c\r\n[FLAGS]\r\n\r\nnumber X Y\r\n", "flags line 5: invalid initial value Y"},
        // The first bad line wins.
        {"[flags]\nbad\n[functions]\nbad\n", "flags line 2: expected type name value"},
    };
    for (const auto& c : cases) {
        const auto r = parse_vrel_def(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().message(), c.message) << c.text;
    }
}

TEST(VrelDef, HeadersAndSectionSwitching) {
    // Any letter case; a header with a comment is still a header; lines before
    // the first header are ignored, even malformed ones; sections may repeat.
    const VrelDef def = parse_ok(
        "task broken line\n"
        "[Functions] ; natives\n"
        "task A parms 1\n"
        "[REFS]\n"
        "  Some Name  \n"
        "[refs] x\n"
        "[functions]\n"
        "function B parms 2");
    ASSERT_EQ(def.functions.size(), 3u);
    EXPECT_EQ(def.functions[1].name, "A");
    EXPECT_EQ(def.functions[2].name, "B");
    // "[refs] x" is not a header: it is a reference line kept whole.
    EXPECT_EQ(def.references, (std::vector<std::string>{"Some Name", "[refs] x"}));
}

TEST(VrelDef, EquateBlocksNumberAttributesThenAnimations) {
    struct Case {
        std::string equates;
        std::vector<std::string> attributes;
        std::vector<std::string> animations;
    };
    const Case cases[] = {
        // A block without attribute names does not count; a third block adds nothing.
        {"auto\nA = 5\nendauto\nauto\nB\nC\nendauto\nauto\nD\nendauto\nauto\nE\nendauto\n", {"B", "C"}, {"D"}},
        // Names outside blocks and lines with '=' are ignored; inner spaces stay.
        {"X\nauto\nTWO WORDS\nTRAILING =\n= LEADING\nendauto\nY\n", {"TWO WORDS"}, {}},
        // "auto"/"endauto" in any case; a repeated "auto" keeps the block open.
        {"AUTO\nA\nAuto\nB\nENDAUTO\n", {"A", "B"}, {}},
        // "endauto" with no open block closes nothing and completes nothing.
        {"endauto\nauto\nA\nendauto\nendauto\nauto\nB\nendauto\n", {"A"}, {"B"}},
        // An unclosed block keeps collecting attributes.
        {"auto\nA\nB\n", {"A", "B"}, {}},
    };
    for (const auto& c : cases) {
        const VrelDef def = parse_ok("[equates]\n" + c.equates);
        EXPECT_EQ(def.attributes, c.attributes) << c.equates;
        EXPECT_EQ(def.animations, c.animations) << c.equates;
    }
}

TEST(VrelDef, OpenBlockSurvivesOtherSections) {
    const VrelDef def = parse_ok("[equates]\nauto\nA\n[refs]\nauto\nR\n[equates]\nB\nendauto\n");
    EXPECT_EQ(def.attributes, (std::vector<std::string>{"A", "B"}));
    // "auto" outside [equates] is just a reference name.
    EXPECT_EQ(def.references, (std::vector<std::string>{"auto", "R"}));
}

TEST(VrelDef, UnicodeWhiteSpaceSeparatesWords) {
    // U+3000 between words, U+00A0 around the line.
    const VrelDef def = parse_ok("[functions]\n\xC2\xA0task\xE3\x80\x80Go parms 2\xC2\xA0\n");
    ASSERT_EQ(def.functions.size(), 2u);
    EXPECT_EQ(def.functions[1], (VrelFunction{"Go", VrelFunctionKind::Task, 2}));
}
