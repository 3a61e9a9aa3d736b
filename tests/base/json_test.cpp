// labels: json
#include "base/json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace kelva_base::json;

namespace {

// The error text of reading `text` as a free value, or "ok".
std::string outcome(std::string_view text) {
    auto v = parse(text);
    return v ? std::string("ok") : v.error().text();
}

struct SyntaxCase {
    const char* name;
    std::string input;
    std::string expected;
};

}  // namespace

TEST(JsonReader, SyntaxErrorsCarryTheirTextAndPosition) {
    const SyntaxCase cases[] = {
        {"empty", "", "EOF while parsing a value at line 1 column 0"},
        {"blanks only", "  \t ", "EOF while parsing a value at line 1 column 4"},
        {"line feed only", "\n", "EOF while parsing a value at line 2 column 0"},
        {"byte order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"second value", "[1] [2]", "trailing characters at line 1 column 5"},
        {"nul after value", std::string("[1]\0", 4), "trailing characters at line 1 column 4"},
        {"comment after value", "{} // note", "trailing characters at line 1 column 4"},
        {"form feed is no blank", "\f[1]", "expected value at line 1 column 1"},
        {"list trailing comma", "[1,]", "trailing comma at line 1 column 4"},
        {"list separator", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"object separator", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
        {"object trailing comma", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"comma then number key", "{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        {"end inside list", "[1", "EOF while parsing a list at line 1 column 2"},
        {"end inside object", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"end inside key", "{\"ab", "EOF while parsing a string at line 1 column 4"},
        {"end after colon", "{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"end after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
        {"end before colon", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"cut literal", "tru", "EOF while parsing a value at line 1 column 3"},
        {"misspelt true", "trUe", "expected ident at line 1 column 3"},
        {"misspelt null", "nul1", "expected ident at line 1 column 4"},
        {"plus sign", "+1", "expected value at line 1 column 1"},
        {"letter", "x", "expected value at line 1 column 1"},
        {"leading zero", "01", "invalid number at line 1 column 2"},
        {"minus alone", "-", "EOF while parsing a value at line 1 column 1"},
        {"minus letter", "-a", "invalid number at line 1 column 2"},
        {"point at end", "1.", "EOF while parsing a value at line 1 column 2"},
        {"point without digit", "1.e5", "invalid number at line 1 column 3"},
        {"exponent at end", "1e", "EOF while parsing a value at line 1 column 2"},
        {"exponent sign at end", "1e+", "EOF while parsing a value at line 1 column 3"},
        {"exponent letter", "1ex", "invalid number at line 1 column 3"},
        {"too large", "1e400", "number out of range at line 1 column 5"},
        {"too many digits", std::string(400, '9'), "number out of range at line 1 column 400"},
        {"bad escape", "\"\\x\"", "invalid escape at line 1 column 3"},
        {"bad hex digit", "\"\\u12g4\"", "invalid escape at line 1 column 6"},
        {"short hex", "\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"end after backslash", "\"\\", "EOF while parsing a string at line 1 column 2"},
        {"lone trailing surrogate", "\"\\uDE00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"leading surrogate then letter", "\"\\uD83Dx\"", "unexpected end of hex escape at line 1 column 8"},
        {"leading surrogate then other escape", "\"\\uD83D\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"leading surrogate then non-trailing", "\"\\uD83D\\u0041\"",
         "lone leading surrogate in hex escape at line 1 column 13"},
        {"leading surrogate at end", "\"\\uD83D", "EOF while parsing a string at line 1 column 7"},
        {"raw tab in string", "\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"raw line feed in string", "\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"bad continuation", "\"\xC3\x28\"", "invalid unicode code point at line 1 column 3"},
        {"bad lead byte", "\"\xFF\"", "invalid unicode code point at line 1 column 2"},
        {"overlong", "\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
        {"encoded surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
        {"unterminated string", "\"abc", "EOF while parsing a string at line 1 column 4"},
        {"CR LF lines", "{\r\n\"a\":1,\r\n x}", "key must be a string at line 3 column 2"},
        {"error after final line feed", "[1,\n", "EOF while parsing a value at line 2 column 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << c.name;
}

TEST(JsonReader, AcceptsTrailingWhitespaceOfTheFourKinds) {
    for (const char* text : {"[1]\n", "[1]\r\n", "[1] \t ", " \r\n\t[1]"}) EXPECT_EQ(outcome(text), "ok") << text;
}

TEST(JsonReader, StringsDecodeEscapesAndSurrogatePairs) {
    auto v = parse("[\"\\uD83D\\uDE00\", \"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\", \"\\u0000\", \"\\u00e9\\u00E9\", \"\xC3\xA9\"]");
    ASSERT_TRUE(v) << v.error().text();
    const auto& a = v->as_array();
    EXPECT_EQ(a[0].as_string(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(a[1].as_string(), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(a[2].as_string(), std::string(1, '\0'));
    EXPECT_EQ(a[3].as_string(), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(a[4].as_string(), "\xC3\xA9");
}

TEST(JsonReader, LongStringsAreScannedWhole) {
    // Exercises the block scan: specials at every offset of a 16-byte block.
    for (int at = 0; at < 40; ++at) {
        std::string s(40, 'x');
        s[static_cast<std::size_t>(at)] = '\t';
        EXPECT_EQ(outcome("\"" + s + "\""),
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                      std::to_string(at + 2));
        s[static_cast<std::size_t>(at)] = '\\';
        s.insert(static_cast<std::size_t>(at) + 1, "n");
        auto v = parse("\"" + s + "\"");
        ASSERT_TRUE(v);
        EXPECT_EQ(v->as_string().size(), 40u);
        EXPECT_EQ(v->as_string()[static_cast<std::size_t>(at)], '\n');
    }
}

TEST(JsonReader, NumbersAreClassified) {
    struct Case {
        const char* text;
        Number::Kind kind;
        double value;
    };
    const Case cases[] = {
        {"0", Number::Kind::U64, 0},
        {"18446744073709551615", Number::Kind::U64, 18446744073709551615.0},
        {"18446744073709551616", Number::Kind::F64, 18446744073709551616.0},
        {"-1", Number::Kind::I64, -1},
        {"-9223372036854775808", Number::Kind::I64, -9223372036854775808.0},
        {"-9223372036854775809", Number::Kind::F64, -9223372036854775809.0},
        {"-0", Number::Kind::F64, -0.0},
        {"1.0", Number::Kind::F64, 1.0},
        {"1e2", Number::Kind::F64, 100.0},
        {"5E0", Number::Kind::F64, 5.0},
        {"-2.5e-3", Number::Kind::F64, -2.5e-3},
        {"1e-400", Number::Kind::F64, 0.0},
        {"123456789012345678901234567890", Number::Kind::F64, 123456789012345678901234567890.0},
        {"0.1", Number::Kind::F64, 0.1},
        {"2.2250738585072014e-308", Number::Kind::F64, 2.2250738585072014e-308},
        {"1.7976931348623157e308", Number::Kind::F64, 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        auto v = parse(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error().text();
        ASSERT_TRUE(v->is_number()) << c.text;
        EXPECT_EQ(v->as_number().kind, c.kind) << c.text;
        EXPECT_EQ(v->as_number().as_double(), c.value) << c.text;
    }
    EXPECT_EQ(std::signbit(parse("-0")->as_number().f), true);
    EXPECT_EQ(parse("-9223372036854775808")->as_number().i, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parse("18446744073709551615")->as_number().u, std::numeric_limits<std::uint64_t>::max());
}

TEST(JsonReader, NestingLimitIs127OpenContainers) {
    auto nested = [](int n) { return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']'); };
    EXPECT_EQ(outcome(nested(127)), "ok");
    EXPECT_EQ(outcome(nested(128)), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"a\":";
    objects += "1";
    for (int i = 0; i < 128; ++i) objects += "}";
    EXPECT_EQ(outcome(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(JsonReader, SkipsDeepValuesWithoutRecursion) {
    const std::size_t depth = 100000;
    std::string deep = std::string(depth, '[') + "{\"k\":[1,\"s\",null]}" + std::string(depth, ']');
    Reader r(deep);
    ASSERT_TRUE(r.skip_value()) << r.error().text();
    EXPECT_TRUE(r.finish());

    std::string broken = std::string(depth, '[') + std::string(depth - 1, ']');
    Reader b(broken);
    EXPECT_FALSE(b.skip_value());
    EXPECT_EQ(b.error().text(), "EOF while parsing a list at line 1 column " + std::to_string(2 * depth - 1));

    // Skipped values follow every syntax rule.
    const SyntaxCase cases[] = {
        {"trailing comma in list", "[1,]", "trailing comma at line 1 column 4"},
        {"trailing comma in object", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"key not a string", "{\"a\":1,2:1}", "key must be a string at line 1 column 8"},
        {"bad string", "[\"\\q\"]", "invalid escape at line 1 column 4"},
        {"bad literal", "[nope]", "expected ident at line 1 column 3"},
        {"missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
    };
    for (const auto& c : cases) {
        Reader s(c.input);
        EXPECT_FALSE(s.skip_value()) << c.name;
        EXPECT_EQ(s.error().text(), c.expected) << c.name;
    }
}

TEST(JsonReader, SkippedNumbersAreCheckedForGrammarOnly) {
    // What is skipped is never converted, so no range applies; a number cut by
    // the end of the input is as invalid as one cut by any other byte.
    const SyntaxCase cases[] = {
        {"beyond double range", "{\"x\":1e400}", "ok"},
        {"beyond double range, negative", "[-1.5e+99999999999]", "ok"},
        {"four hundred digits", "[" + std::string(400, '9') + "]", "ok"},
        {"below double range", "[1e-400,-0]", "ok"},
        {"cut after minus", "{\"x\":-", "invalid number at line 1 column 6"},
        {"cut after point", "{\"x\":1.", "invalid number at line 1 column 7"},
        {"cut after exponent", "{\"x\":1e", "invalid number at line 1 column 7"},
        {"cut after exponent sign", "{\"x\":1e-", "invalid number at line 1 column 8"},
        {"cut on a new line", "[1,\n-", "invalid number at line 2 column 1"},
        {"minus letter", "[-a]", "invalid number at line 1 column 3"},
        {"leading zero", "[01]", "invalid number at line 1 column 3"},
        {"point without digit", "[1.e5]", "invalid number at line 1 column 4"},
        {"exponent letter", "[1ex]", "invalid number at line 1 column 4"},
        {"plus sign", "[+1]", "expected value at line 1 column 2"},
    };
    for (const auto& c : cases) {
        Reader r(c.input);
        const bool ok = r.skip_value() && r.finish();
        EXPECT_EQ(ok ? std::string("ok") : r.error().text(), c.expected) << c.name;
    }
    // Read, not skipped, the same texts keep their own errors.
    EXPECT_EQ(outcome("{\"x\":1e400}"), "number out of range at line 1 column 10");
    EXPECT_EQ(outcome("{\"x\":-"), "EOF while parsing a value at line 1 column 6");
}

TEST(JsonReader, FreeValuesSortKeysAndKeepTheLastRepeat) {
    auto v = parse("{\"b\":1,\"a\":2,\"b\":3,\"\xC3\xA9\":4,\"B\":5}");
    ASSERT_TRUE(v);
    EXPECT_EQ(to_compact(*v), "{\"B\":5,\"a\":2,\"b\":3,\"\xC3\xA9\":4}");
    auto o = parse_ordered("{\"b\":1,\"a\":2,\"b\":3}");
    ASSERT_TRUE(o);
    EXPECT_EQ(to_compact(*o), "{\"b\":1,\"a\":2,\"b\":3}");
    EXPECT_EQ(o->find("b")->as_number().u, 3u);
}

// Texts keep their bytes through copies, moves and swaps whatever holds them:
// inline, a declared name, the heap or an arena. Copies of arena texts go to the
// heap; declared names stay shared.
TEST(JsonValue, TextsKeepTheirBytesWhereverTheyAreHeld) {
    TreeArena arena(4096);
    const std::string longer(40, 'x');
    struct Case {
        Text text;
        std::string bytes;
        Text::Hold hold;
    };
    std::vector<Case> cases;
    cases.push_back({Text(""), "", Text::Hold::Inline});
    cases.push_back({Text("sixteen bytes!!!"), "sixteen bytes!!!", Text::Hold::Inline});
    cases.push_back({Text::name("declared"), "declared", Text::Hold::Static});
    cases.push_back({Text(std::string_view()), "", Text::Hold::Inline});
    cases.push_back({Text(longer), longer, Text::Hold::Heap});
    cases.push_back({Text(longer, &arena), longer, Text::Hold::Arena});
    for (auto& c : cases) {
        EXPECT_EQ(c.text.hold(), c.hold) << c.bytes;
        EXPECT_EQ(c.text.view(), c.bytes);
        EXPECT_NE(c.text.data(), nullptr);
        const Text copy = c.text;
        EXPECT_EQ(copy.view(), c.bytes);
        if (c.hold == Text::Hold::Arena) {
            EXPECT_EQ(copy.hold(), Text::Hold::Heap);
        }
        if (c.hold == Text::Hold::Static) {
            EXPECT_EQ(copy.data(), c.text.data());
        }
        Text moved = std::move(c.text);
        EXPECT_EQ(moved.view(), c.bytes);
        c.text = std::move(moved);
        EXPECT_EQ(c.text.view(), c.bytes);
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t j = 0; j < cases.size(); ++j) {
            Text a = cases[i].text;
            Text b = cases[j].text;
            a.swap(b);
            EXPECT_EQ(a.view(), cases[j].bytes);
            EXPECT_EQ(b.view(), cases[i].bytes);
        }
    EXPECT_EQ(Text().view(), "");
    EXPECT_NE(Text().data(), nullptr);
}

// The tree arena hands out aligned, disjoint blocks of any size, across many
// blocks of its own, and a tree built in it reads like a heap tree.
TEST(JsonValue, TreeArenaBlocksAreAlignedAndDisjoint) {
    TreeArena arena(64);
    std::vector<std::pair<unsigned char*, std::size_t>> got;
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t align = std::size_t{1} << (rng() % 5);
        const std::size_t bytes = i % 97 == 0 ? 100000 : 1 + rng() % 300;
        auto* p = static_cast<unsigned char*>(arena.allocate(bytes, align));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
        std::memset(p, i & 0xFF, bytes);
        got.emplace_back(p, bytes);
    }
    // Every block still holds what was written to it: none overlapped another.
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t b = 0; b < got[i].second; ++b) ASSERT_EQ(got[i].first[b], i & 0xFF) << i;

    Value::Array items(&arena);
    for (int i = 0; i < 500; ++i) {
        Value::Object o(&arena);
        o.emplace_back("n", Value(i));
        items.emplace_back(std::move(o));
    }
    const Value tree(std::move(items));
    const Value copy = tree;
    EXPECT_EQ(copy, tree);
    EXPECT_EQ(tree.as_array()[499].find("n")->as_number().u, 499u);

    // Reset keeps the largest block and hands it out again from its start.
    TreeArena reused(4096);
    void* first = reused.allocate(100, 8);
    reused.allocate(1 << 20, 8);  // a second, larger block
    void* big = nullptr;
    for (int round = 0; round < 3; ++round) {
        reused.reset();
        void* again = reused.allocate(100, 8);
        if (round == 0) big = again;
        EXPECT_NE(again, first);
        EXPECT_EQ(again, big);
        std::memset(reused.allocate(1 << 19, 16), 0xAB, 1 << 19);
    }
}

TEST(JsonFloatText, SinglePrecisionNotation) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1.0f, "1.0"},          {0.1f, "0.1"},
        {100.0f, "100.0"},      {18.0f, "18.0"},
        {0.5f, "0.5"},          {0.25f, "0.25"},
        {1e13f, "1e+13"},       {2e13f, "2e+13"},
        {1.5e-7f, "1.5e-7"},    {1e-7f, "1e-7"},
        {1e-6f, "0.000001"},    {1e12f, "1000000000000.0"},
        {1234567.0f, "1234567.0"}, {0.0f, "0.0"},
        {-0.0f, "-0.0"},        {-3.5f, "-3.5"},
        {3.4028235e38f, "3.4028235e+38"}, {1e-45f, "1e-45"},
        {16777216.0f, "16777216.0"}, {0.3f, "0.3"},
        {123.456f, "123.456"},  {-1.25e-5f, "-0.0000125"},
        // Shortest digits that would land on a midpoint through double precision.
        {7.038531e-26f, "7.0385307e-26"}, {-7.038531e-26f, "-7.0385307e-26"},
    };
    for (const auto& c : cases) {
        std::string s;
        append_f32(s, c.value);
        EXPECT_EQ(s, c.text);
    }
    for (float nf : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity()}) {
        std::string s;
        append_f32(s, nf);
        EXPECT_EQ(s, "null");
    }
}

TEST(JsonFloatText, DoublePrecisionNotation) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},         {1e15, "1000000000000000.0"}, {1e16, "1e+16"},  {1e20, "1e+20"},
        {1e-5, "0.00001"},    {1e-6, "1e-6"},               {-0.0, "-0.0"},   {0.1, "0.1"},
        {1.5, "1.5"},         {5e-324, "5e-324"},           {1.7976931348623157e308, "1.7976931348623157e+308"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
    };
    for (const auto& c : cases) {
        std::string s;
        append_f64(s, c.value);
        EXPECT_EQ(s, c.text);
    }
}

namespace {
float read_back_f32(const std::string& text) {
    Reader r(text);
    Number n;
    EXPECT_TRUE(r.parse_number(n)) << text;
    return static_cast<float>(n.as_double());
}
}  // namespace

TEST(JsonFloatText, RandomSinglePrecisionValuesReadBackBitForBit) {
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<std::uint32_t> bits;
    int checked = 0;
    for (int i = 0; i < 3000000; ++i) {
        float f = std::bit_cast<float>(bits(rng));
        if (!std::isfinite(f)) continue;
        std::string s;
        append_f32(s, f);
        float back = read_back_f32(s);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << s;
        // Writing again gives the same text: content identities rely on it.
        std::string again;
        append_f32(again, back);
        ASSERT_EQ(again, s);
        ++checked;
    }
    EXPECT_GT(checked, 2900000);
    // Every power of two and the neighbours of the notation boundaries.
    for (int e = -149; e <= 127; ++e) {
        float f = std::ldexp(1.0f, e);
        for (float g : {f, std::nextafter(f, 0.0f), std::nextafter(f, INFINITY)}) {
            if (!std::isfinite(g)) continue;
            std::string s;
            append_f32(s, g);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(read_back_f32(s)), std::bit_cast<std::uint32_t>(g)) << s;
        }
    }
}

namespace {
// The float text as the writer first produced it, kept as the reference the
// direct algorithm must match byte for byte: to_chars' shortest digits, read back
// through double precision, lengthened when they do not survive it.
namespace earlier {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

void layout_float(std::string& out, const char* first, const char* last, int plain_lo, int plain_hi) {
    char buf[48];
    char* o = buf;
    const char* p = first;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[32];
    int nd = 0;
    while (p < last && *p != 'e') {
        if (*p != '.') digits[nd++] = *p;
        ++p;
    }
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    int exp = 0;
    if (p < last) {
        ++p;
        bool neg = *p == '-';
        ++p;
        for (; p < last; ++p) exp = exp * 10 + (*p - '0');
        if (neg) exp = -exp;
    }
    if (exp >= plain_lo && exp <= plain_hi) {
        if (exp >= 0) {
            int int_digits = exp + 1;
            for (int i = 0; i < int_digits; ++i) *o++ = i < nd ? digits[i] : '0';
            *o++ = '.';
            if (nd > int_digits) {
                std::memcpy(o, digits + int_digits, static_cast<std::size_t>(nd - int_digits));
                o += nd - int_digits;
            } else {
                *o++ = '0';
            }
        } else {
            *o++ = '0';
            *o++ = '.';
            for (int i = 0; i < -exp - 1; ++i) *o++ = '0';
            std::memcpy(o, digits, static_cast<std::size_t>(nd));
            o += nd;
        }
    } else {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, static_cast<std::size_t>(nd - 1));
            o += nd - 1;
        }
        *o++ = 'e';
        *o++ = exp < 0 ? '-' : '+';
        o = std::to_chars(o, buf + sizeof buf, exp < 0 ? -exp : exp).ptr;
    }
    out.append(buf, static_cast<std::size_t>(o - buf));
}

bool reads_back_f32(const char* first, const char* last, float value) {
    const char* p = first;
    bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    int digits = 0;
    for (; p < last && *p != 'e'; ++p) {
        if (*p == '.') continue;
        m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        ++digits;
    }
    int exp = 0;
    if (p < last) {
        ++p;
        bool eneg = *p == '-';
        ++p;
        for (; p < last; ++p) exp = exp * 10 + (*p - '0');
        if (eneg) exp = -exp;
    }
    int e10 = exp - (digits - 1);
    double d;
    if (m <= (1ull << 53) && e10 >= -22 && e10 <= 22) {
        d = static_cast<double>(m);
        d = e10 >= 0 ? d * kPow10[e10] : d / kPow10[-e10];
        if (negative) d = -d;
    } else {
        auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc()) return false;
    }
    float back = static_cast<float>(d);
    return std::memcmp(&back, &value, sizeof back) == 0;
}

std::string f32_text(float value) {
    std::string out;
    if (!std::isfinite(value)) return "null";
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (!reads_back_f32(buf, r.ptr, value)) {
        for (int precision = 1; precision <= 16; ++precision) {
            r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
            if (reads_back_f32(buf, r.ptr, value)) break;
        }
    }
    layout_float(out, buf, r.ptr, -6, 12);
    return out;
}

}  // namespace earlier

std::string f32_text(float value) {
    std::string s;
    append_f32(s, value);
    return s;
}

// Floats the notation and the digit search treat specially.
std::vector<float> edge_floats() {
    std::vector<float> v;
    auto with_neighbours = [&](float f, int reach) {
        float lo = f;
        float hi = f;
        v.push_back(f);
        for (int i = 0; i < reach; ++i) {
            lo = std::nextafter(lo, -INFINITY);
            hi = std::nextafter(hi, INFINITY);
            v.push_back(lo);
            v.push_back(hi);
        }
    };
    for (int e = -149; e <= 127; ++e) with_neighbours(std::ldexp(1.0f, e), 2);
    for (int e = -45; e <= 38; ++e) with_neighbours(std::strtof(("1e" + std::to_string(e)).c_str(), nullptr), 2);
    for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), 16777216.0f, 8388608.0f, 7.038531e-26f})
        with_neighbours(f, 3);
    for (int i = 0; i <= 70000; ++i) v.push_back(static_cast<float>(i));
    for (std::uint32_t bits = 1; bits <= 70000; ++bits) v.push_back(std::bit_cast<float>(bits));  // smallest subnormals
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
    v.push_back(0.0f);
    v.push_back(-0.0f);
    return v;
}
}  // namespace

TEST(JsonFloatText, SinglePrecisionTextMatchesTheReadBackAlgorithm) {
    for (float f : edge_floats()) {
        if (!std::isfinite(f)) continue;
        ASSERT_EQ(f32_text(f), earlier::f32_text(f)) << std::bit_cast<std::uint32_t>(f);
    }
    std::mt19937 rng(1217);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<std::uint32_t> subnormal(1, 0x7FFFFF);
    for (int i = 0; i < 2000000; ++i) {
        float f = std::bit_cast<float>(i % 8 == 0 ? subnormal(rng) | (bits(rng) & 0x80000000u) : bits(rng));
        if (!std::isfinite(f)) continue;
        ASSERT_EQ(f32_text(f), earlier::f32_text(f)) << std::bit_cast<std::uint32_t>(f);
    }
}

TEST(JsonFloatText, RandomDoublesReadBackBitForBit) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 1000000; ++i) {
        double d = std::bit_cast<double>(rng());
        if (!std::isfinite(d)) continue;
        std::string s;
        append_f64(s, d);
        Reader r(s);
        Number n;
        ASSERT_TRUE(r.parse_number(n)) << s;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(n.as_double()), std::bit_cast<std::uint64_t>(d)) << s;
    }
}

TEST(JsonWriter, StringEscapes) {
    std::string s;
    append_string(s, std::string("a\"b\\c\b\f\n\r\t\x01\x1f/\x7f\xC3\xA9", 16));
    EXPECT_EQ(s, "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f/\x7f\xC3\xA9\"");
}

TEST(JsonWriter, EscapesAtEveryOffsetOfALongString) {
    // Long strings are scanned in 16-byte blocks: a byte to escape at any offset,
    // with bytes at or above 0x80 (copied as they are) around it.
    struct Case {
        char byte;
        const char* escape;
    };
    const Case cases[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\t', "\\t"}, {'\x01', "\\u0001"}, {'\x1f', "\\u001f"}};
    for (const auto& c : cases) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, '\xE9');
            text[at] = c.byte;
            const std::string expected =
                "[\"" + std::string(at, '\xE9') + c.escape + std::string(39 - at, '\xE9') + "\"]";
            Writer w;
            w.begin_array();
            w.string(text);
            w.end_array();
            EXPECT_EQ(w.out(), expected) << at;
            std::string appended;
            append_string(appended, text);
            EXPECT_EQ("[" + appended + "]", expected) << at;
        }
    }
}

TEST(JsonWriter, CompactPrettyAndSorted) {
    Value v = Value::object();
    v.set("values", Value::object());
    v.find("values");
    Value& values = v.set("values", Value::object());
    values.set("504", 1);
    values.set("601", 10);
    Value& bindings = v.set("bindings", Value::array());
    bindings.push(1);
    bindings.push(-2);
    v.set("empty", Value::array());
    v.set("none", Value::object());
    v.set("f", 0.5f);
    EXPECT_EQ(to_compact(v), "{\"values\":{\"504\":1,\"601\":10},\"bindings\":[1,-2],\"empty\":[],\"none\":{},\"f\":0.5}");
    EXPECT_EQ(to_pretty(v),
              "{\n"
              "  \"values\": {\n"
              "    \"504\": 1,\n"
              "    \"601\": 10\n"
              "  },\n"
              "  \"bindings\": [\n"
              "    1,\n"
              "    -2\n"
              "  ],\n"
              "  \"empty\": [],\n"
              "  \"none\": {},\n"
              "  \"f\": 0.5\n"
              "}");
    EXPECT_EQ(to_sorted(v), "{\"bindings\":[1,-2],\"empty\":[],\"f\":0.5,\"none\":{},\"values\":{\"504\":1,\"601\":10}}");
    // Control replies widen single precision exactly.
    Value w = Value::object();
    w.set("z", 0.1f);
    w.set("a", Value());
    EXPECT_EQ(to_sorted(w), "{\"a\":null,\"z\":0.10000000149011612}");
    // A position holding a non-finite value writes null in that element only.
    Value pose = Value::object();
    Value& position = pose.set("position", Value::array());
    position.push(1.5f);
    position.push(std::nanf(""));
    position.push(-INFINITY);
    pose.set("turn", 3);
    EXPECT_EQ(to_sorted(pose), "{\"position\":[1.5,null,null],\"turn\":3}");
    EXPECT_EQ(to_pretty(Value(3)), "3");
    EXPECT_EQ(to_pretty(Value::array()), "[]");
}

TEST(JsonWriter, WrittenTreesReadBackEqual) {
    auto v = parse("{\"a\":[1,-2,3.5,\"x\\n\",true,false,null,{}],\"b\":{\"c\":18446744073709551615}}");
    ASSERT_TRUE(v);
    auto again = parse(to_compact(*v));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *v);
    auto pretty = parse(to_pretty(*v));
    ASSERT_TRUE(pretty);
    EXPECT_EQ(*pretty, *v);
}

TEST(JsonWriter, Base64ByteListsHaveNoPadding) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "YQ"},
        {"ab", "YWI"},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA"},
        {"\xFB\xFF", "+/8"},
        {std::string("\0\0\0\0", 4), "AAAAAA"},
        {"\xFF\xFF\xFF", "////"},
    };
    for (const auto& c : cases) {
        std::string s;
        append_base64(s, {reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()});
        EXPECT_EQ(s, c.text) << c.bytes.size() << " bytes";
    }
    // Inside a document it is one string value.
    const std::uint8_t pixels[] = {1, 2, 3, 4};
    Writer w;
    w.begin_object();
    w.key("width");
    w.u64(2);
    w.key("indices");
    w.base64(pixels);
    w.end_object();
    EXPECT_EQ(w.take(), "{\"width\":2,\"indices\":\"AQIDBA\"}");
}
