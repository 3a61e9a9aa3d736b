// labels: ini
#include "formats/import/menu_ini/ini_document.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/ini_writer.hpp"

using namespace olvex::import::menu_ini;
using kelva_fixtures::IniWriter;

namespace {

IniDocument parse_ok(std::string_view text) {
    auto r = parse_ini_document(text, "TEST.INI");
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().display());
    return r.ok() ? std::move(r).value() : IniDocument{};
}

std::string value_of(const IniDocument& doc, const char* section, const char* key) {
    const IniSection* s = doc.section(section);
    if (s == nullptr) return "<no section>";
    const IniEntry* e = s->find(key);
    return e == nullptr ? "<no key>" : std::string(e->value);
}

}  // namespace

TEST(IniDocument, LinesSectionsAndValues) {
    struct Case {
        std::string text;
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF[system]\nk=1\n", "system", "k", "1"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[system]\nk=1\n", "system", "k", "1"},
        {"[s]\r\na=1\r\n", "s", "a", "1"},
        {"[s]\na=1\r", "s", "a", "1"},
        {"[Screen]\nCandle_Mode = 3\n", "screen", "candle_mode", "3"},
        {"[ SCREEN ]\nx=1\n", "screen", "x", "1"},
        {"[s]\nvolume = 5 ; loud\n", "s", "volume", "5"},
        {"[s]\nname=a;b\n", "s", "name", "a"},
        {"[debug] ; note\nx=2\n", "debug", "x", "2"},
        {"[s]\nkey = a = b\n", "s", "key", "a = b"},
        {"[s]\nkey =\n", "s", "key", ""},
        {"[s]\n  # comment line\nk=v\n", "s", "k", "v"},
        {"[s]\na#b=1\n", "s", "a#b", "1"},
        {"[s]\nk = x # not a comment\n", "s", "k", "x # not a comment"},
        {"[s]\nk=first\nk=second\n", "s", "k", "first"},
        {"[s]\nk=first\n[t]\n[S]\nk=second\n", "s", "k", "first"},
        {"[s]\n\xC2\xA0k\xE3\x80\x80=\xE2\x80\x83v\xC2\x85\n", "s", "k", "v"},
    };
    for (const auto& c : cases) {
        const IniDocument doc = parse_ok(c.text);
        EXPECT_EQ(value_of(doc, c.section, c.key), c.value) << c.text;
    }
}

TEST(IniDocument, CrLfAndLfGiveTheSameDocument) {
    IniWriter lf, crlf;
    crlf.eol(IniWriter::Eol::CrLf);
    for (IniWriter* w : {&lf, &crlf}) w->section("a").entry("x", "1").blank().section("b").entry("y", "2", " = ");
    // The document's values point into the texts, so keep them alive.
    const std::string lf_text = lf.text();
    const std::string crlf_text = crlf.text();
    const IniDocument a = parse_ok(lf_text);
    const IniDocument b = parse_ok(crlf_text);
    ASSERT_EQ(a.sections.size(), b.sections.size());
    for (const auto& [name, section] : a.sections) {
        const IniSection* other = b.section(name);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(section.entries.size(), other->entries.size());
        for (const auto& [key, entry] : section.entries) {
            EXPECT_EQ(entry.value, other->find(key)->value);
            EXPECT_EQ(entry.line, other->find(key)->line);
        }
    }
}

TEST(IniDocument, SectionsMergeAndKeepLabelAndLines) {
    const IniDocument doc = parse_ok("; top\n\n[Screen]\na=1\n[other]\n[screen]\nb=2\n");
    ASSERT_EQ(doc.sections.size(), 2u);
    const IniSection* s = doc.section("screen");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "screen");
    EXPECT_EQ(s->file, "TEST.INI");
    EXPECT_EQ(s->find("a")->line, 4u);
    EXPECT_EQ(s->find("b")->line, 7u);
    EXPECT_EQ(doc.section("Screen"), nullptr);  // lookups take lower-case names
}

TEST(IniDocument, EmptyAndCommentOnlyTextsGiveNoSections) {
    for (const char* text : {"", "\n\n", "; a\n# b\n  ; c\r\n"}) EXPECT_TRUE(parse_ok(text).sections.empty()) << text;
}

TEST(IniDocument, InvalidRecordsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[", "TEST.INI line 1: invalid INI record"},
        {"\n; c\n[]", "TEST.INI line 3: invalid INI record"},
        {"[ ]", "TEST.INI line 1: invalid INI record"},
        {"[a", "TEST.INI line 1: invalid INI record"},
        {"[a] x", "TEST.INI line 1: invalid INI record"},
        {"[a]\njust words\n", "TEST.INI line 2: invalid INI record"},
        {"[a]\n= 5\n", "TEST.INI line 2: invalid INI record"},
        {"\n\nk=1\n[a]\n", "TEST.INI line 3: invalid INI record"},
        // A byte-order mark not at the very start is not skipped.
        {"[a]\n\xEF\xBB\xBFk=1\n[b]\n\xEF\xBB\xBF[c]\n", "TEST.INI line 4: invalid INI record"},
    };
    for (const auto& c : cases) {
        const auto r = parse_ini_document(c.text, "TEST.INI");
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().kind(), olvex::OlvexError::Kind::Parse);
        EXPECT_EQ(r.error().message(), c.message) << c.text;
    }
}

TEST(IniDocument, SwitchWordsAndSignedIntegers) {
    for (const char* word : {"YES", "Off", "1", "false", "on", "True", "NO", "0"})
        EXPECT_TRUE(parse_switch_word(word).has_value()) << word;
    EXPECT_EQ(parse_switch_word("YES"), true);
    EXPECT_EQ(parse_switch_word("Off"), false);
    for (const char* word : {"2", "y", "", " on", "enabled", "01"}) EXPECT_FALSE(parse_switch_word(word)) << word;

    const std::pair<const char*, std::int32_t> numbers[] = {
        {"+7", 7}, {"-0", 0}, {"007", 7}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}};
    for (const auto& [text, value] : numbers) EXPECT_EQ(parse_i32_text(text), value) << text;
    for (const char* text : {"2147483648", "-2147483649", "+", "-", "", "1.0", "1_000", "1 2", "0x10", "+-1", " 1"})
        EXPECT_FALSE(parse_i32_text(text)) << text;
}

namespace {

IniSection section_with(std::initializer_list<std::pair<const char*, const char*>> values) {
    IniSection s{"misc", "COMBAT.INI", {}};
    std::uint64_t line = 1;
    for (const auto& [k, v] : values) s.entries[k] = IniEntry{v, line++};
    return s;
}

}  // namespace

TEST(IniSectionLookup, AbsentAndEmptyAreNotErrors) {
    const IniSection s = section_with({{"empty", ""}});
    for (const char* key : {"missing", "empty"}) {
        EXPECT_FALSE(s.get_string(key)->has_value());
        EXPECT_FALSE(s.get_bool(key)->has_value());
        EXPECT_FALSE(s.get_u32(key)->has_value());
        EXPECT_FALSE(s.get_i32(key)->has_value());
        EXPECT_FALSE(s.get_f32(key)->has_value());
        EXPECT_FALSE(s.get_i32_pair(key)->has_value());
        EXPECT_FALSE(s.get_u32_list(key)->has_value());
    }
}

TEST(IniSectionLookup, ErrorMessageNamesFileSectionKeyLineAndQuotedValue) {
    IniSection s{"misc", "COMBAT.INI", {}};
    s.entries["player_can_die"] = IniEntry{"maybe", 7};
    s.entries["odd"] = IniEntry{"a\"b\\c\td\x01", 8};
    const auto r = s.get_bool("player_can_die");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(),
              "Parse error: COMBAT.INI [misc] player_can_die, line 7: expected 0/1, no/yes, off/on, or false/true, "
              "got \"maybe\"");
    const auto q = s.get_i32("odd");
    ASSERT_FALSE(q.ok());
    EXPECT_EQ(q.error().message(),
              "COMBAT.INI [misc] odd, line 8: expected a signed 32-bit integer, got \"a\\\"b\\\\c\\td\\u{1}\"");
}

TEST(IniSectionLookup, ConversionTable) {
    // Each value is tried with every getter; the expected outcome per getter is
    // "ok" (value checked below) or the expected text of its error.
    const IniSection s = section_with({{"yes", "Yes"},     {"on", "ON"},          {"true", "True"},
                                       {"no", "No"},       {"two", "2"},          {"y", "y"},
                                       {"plus7", "+7"},    {"neg0", "-0"},        {"big", "4294967296"},
                                       {"max", "4294967295"}, {"frac", "1.5"},    {"min", "-2147483648"},
                                       {"over", "2147483648"}, {"plus", "+"},     {"half", "0.5"},
                                       {"e3", "1e3"},      {"e39", "1e39"},       {"inf", "inf"},
                                       {"nan", "NaN"},     {"tiny", "1e-50"},     {"dot", ".5"},
                                       {"trail", "5."},    {"pair", "10,20"},     {"spair", " 10 , -20 "},
                                       {"one", "10"},      {"lead", ",5"},        {"tail", "10,"},
                                       {"three", "1,2,3"}, {"list", "1 , 2"},     {"dbl", "1,,2"},
                                       {"negl", "1,-2"},   {"text", "a, b  c"}});
    EXPECT_EQ(**s.get_bool("yes"), true);
    EXPECT_EQ(**s.get_bool("on"), true);
    EXPECT_EQ(**s.get_bool("true"), true);
    EXPECT_EQ(**s.get_bool("no"), false);
    EXPECT_FALSE(s.get_bool("two").ok());
    EXPECT_FALSE(s.get_bool("y").ok());

    EXPECT_EQ(**s.get_u32("plus7"), 7u);
    EXPECT_EQ(**s.get_u32("max"), 4294967295u);
    for (const char* k : {"neg0", "big", "frac", "plus"}) {
        const auto r = s.get_u32(k);
        ASSERT_FALSE(r.ok()) << k;
        EXPECT_NE(r.error().message().find("expected an unsigned 32-bit integer"), std::string::npos);
    }
    EXPECT_EQ(**s.get_i32("min"), INT32_MIN);
    EXPECT_EQ(**s.get_i32("neg0"), 0);
    EXPECT_FALSE(s.get_i32("over").ok());
    EXPECT_FALSE(s.get_i32("plus").ok());

    EXPECT_EQ(**s.get_f32("half"), 0.5f);
    EXPECT_EQ(**s.get_f32("two"), 2.0f);
    EXPECT_EQ(**s.get_f32("e3"), 1000.0f);
    EXPECT_EQ(**s.get_f32("tiny"), 0.0f);
    EXPECT_EQ(**s.get_f32("dot"), 0.5f);
    EXPECT_EQ(**s.get_f32("trail"), 5.0f);
    for (const char* k : {"e39", "inf", "nan", "plus", "pair"}) {
        const auto r = s.get_f32(k);
        ASSERT_FALSE(r.ok()) << k;
        EXPECT_NE(r.error().message().find("expected a finite 32-bit float"), std::string::npos);
    }

    EXPECT_EQ(**s.get_i32_pair("pair"), std::make_pair(10, 20));
    EXPECT_EQ(**s.get_i32_pair("spair"), std::make_pair(10, -20));
    for (const char* k : {"one", "lead", "tail", "three"}) {
        const auto r = s.get_i32_pair(k);
        ASSERT_FALSE(r.ok()) << k;
        EXPECT_NE(r.error().message().find("expected two comma-separated signed 32-bit integers"), std::string::npos);
    }

    EXPECT_EQ(**s.get_u32_list("three"), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(**s.get_u32_list("list"), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(**s.get_u32_list("plus7"), (std::vector<std::uint32_t>{7}));
    for (const char* k : {"dbl", "tail", "negl"}) {
        const auto r = s.get_u32_list(k);
        ASSERT_FALSE(r.ok()) << k;
        EXPECT_NE(r.error().message().find("expected comma-separated unsigned 32-bit integers"), std::string::npos);
    }
    EXPECT_EQ(**s.get_string("text"), "a, b  c");
}

TEST(IniSectionLookup, FloatRoundsToNearest) {
    // 16777217 lies halfway between two floats and rounds to even.
    EXPECT_EQ(parse_f32_text("16777217"), 16777216.0f);
    EXPECT_EQ(parse_f32_text("0.1"), 0.1f);
    EXPECT_EQ(parse_f32_text("-3"), -3.0f);
    EXPECT_EQ(parse_f32_text("3.4028235e38"), 3.4028235e38f);
    EXPECT_FALSE(parse_f32_text("3.5e38"));
    EXPECT_FALSE(parse_f32_text("1e"));
    EXPECT_FALSE(parse_f32_text("."));
    EXPECT_FALSE(parse_f32_text("0x10"));
}

TEST(IniDocument, IntegerPairs) {
    using Pair = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(parse_int_pair(" 10 , -20 "), Pair(10, -20));
    EXPECT_EQ(parse_int_pair("+5,+6"), Pair(5, 6));
    EXPECT_EQ(parse_int_pair("-2147483648,2147483647"), Pair(INT32_MIN, INT32_MAX));
    EXPECT_EQ(parse_int_pair("\xE3\x80\x80" "1,2\xC2\xA0"), Pair(1, 2));
    for (const char* text : {"10,20,30", "10", ",5", "5,", "2147483648,0", "1 2,3", "", ","})
        EXPECT_FALSE(parse_int_pair(text)) << text;
}
