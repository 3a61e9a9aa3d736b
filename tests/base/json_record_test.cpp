// labels: json
#include "base/json_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory_resource>
#include <random>
#include <tuple>

namespace json = kelva_base::json;
using json::defaulted;
using json::field;

// ---------------------------------------------------------------- fixture records

struct MenuPreferences {
    std::map<std::int32_t, std::int32_t> values;
    std::array<std::uint8_t, 15> bindings{};
    bool operator==(const MenuPreferences&) const = default;
};
template <>
struct json::Record<MenuPreferences> {
    static constexpr std::string_view name = "MenuPreferences";
    static constexpr auto fields =
        std::make_tuple(field("values", &MenuPreferences::values), field("bindings", &MenuPreferences::bindings));
};

struct ClockStep {
    std::uint32_t frame_scale = 0;
    std::uint32_t nominal_ticks = 0;
    std::uint32_t fine_ticks = 0;
    bool operator==(const ClockStep&) const = default;
};
template <>
struct json::Record<ClockStep> {
    static constexpr std::string_view name = "ClockStep";
    static constexpr auto fields = std::make_tuple(field("frame_scale", &ClockStep::frame_scale),
                                                   field("nominal_ticks", &ClockStep::nominal_ticks),
                                                   field("fine_ticks", &ClockStep::fine_ticks));
};

// Lists of numbers of every width the writer takes in one run.
struct Lists {
    std::vector<float> levels;
    std::vector<std::int8_t> small;
    std::vector<std::uint64_t> big;
    std::vector<std::int32_t> none;
    std::array<std::uint16_t, 2> pair{};
};
template <>
struct json::Record<Lists> {
    static constexpr std::string_view name = "Lists";
    static constexpr auto fields =
        std::make_tuple(field("levels", &Lists::levels), field("small", &Lists::small), field("big", &Lists::big),
                        field("none", &Lists::none), field("pair", &Lists::pair));
};

// Every kind of presence, with a defaulted tail.
struct Mixed {
    std::uint8_t id = 0;
    std::optional<std::uint16_t> selected;
    std::int32_t torch = 0;
    std::vector<std::string> notes;
    bool operator==(const Mixed&) const = default;
};
template <>
struct json::Record<Mixed> {
    static constexpr std::string_view name = "Mixed";
    static constexpr auto fields =
        std::make_tuple(field("id", &Mixed::id), field("selected", &Mixed::selected),
                        defaulted("torch", &Mixed::torch, [] { return 40; }),
                        defaulted("notes", &Mixed::notes, [] { return std::vector<std::string>{"none"}; }));
};

// A defaulted field followed by a required one.
struct GapRecord {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};
template <>
struct json::Record<GapRecord> {
    static constexpr std::string_view name = "GapRecord";
    static constexpr auto fields = std::make_tuple(field("a", &GapRecord::a), defaulted("b", &GapRecord::b, [] { return 7; }),
                                                   field("c", &GapRecord::c));
};

struct Single {
    float level = 0;
};
template <>
struct json::Record<Single> {
    static constexpr std::string_view name = "Single";
    static constexpr auto fields = std::make_tuple(field("level", &Single::level));
};

struct Holder {
    json::Value free;
    std::uint8_t tail = 0;
    std::vector<bool> flags;
    std::vector<std::vector<float>> rows;
};
template <>
struct json::Record<Holder> {
    static constexpr std::string_view name = "Holder";
    static constexpr auto fields = std::make_tuple(
        field("free", &Holder::free), defaulted("tail", &Holder::tail, [] { return std::uint8_t{0}; }),
        defaulted("flags", &Holder::flags, [] { return std::vector<bool>{}; }),
        defaulted("rows", &Holder::rows, [] { return std::vector<std::vector<float>>{}; }));
};

struct Scalars {
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    json::Usize index;
    float f32 = 0;
    bool flag = false;
    std::string text;
};
template <>
struct json::Record<Scalars> {
    static constexpr std::string_view name = "Scalars";
    static constexpr auto fields = std::make_tuple(
        defaulted("u8", &Scalars::u8, [] { return std::uint8_t{0}; }),
        defaulted("u16", &Scalars::u16, [] { return std::uint16_t{0}; }),
        defaulted("u32", &Scalars::u32, [] { return std::uint32_t{0}; }),
        defaulted("u64", &Scalars::u64, [] { return std::uint64_t{0}; }),
        defaulted("i8", &Scalars::i8, [] { return std::int8_t{0}; }),
        defaulted("i16", &Scalars::i16, [] { return std::int16_t{0}; }),
        defaulted("i32", &Scalars::i32, [] { return std::int32_t{0}; }),
        defaulted("i64", &Scalars::i64, [] { return std::int64_t{0}; }),
        defaulted("index", &Scalars::index, [] { return json::Usize{}; }),
        defaulted("f32", &Scalars::f32, [] { return 0.0f; }),
        defaulted("flag", &Scalars::flag, [] { return false; }),
        defaulted("text", &Scalars::text, [] { return std::string(); }));
};

struct Maps {
    std::map<std::uint16_t, std::int32_t> by_number;
    std::map<std::string, std::uint8_t> by_name;
    std::map<json::Usize, std::uint8_t> by_index;
};
template <>
struct json::Record<Maps> {
    static constexpr std::string_view name = "Maps";
    static constexpr auto fields = std::make_tuple(
        defaulted("by_number", &Maps::by_number, [] { return std::map<std::uint16_t, std::int32_t>{}; }),
        defaulted("by_name", &Maps::by_name, [] { return std::map<std::string, std::uint8_t>{}; }),
        defaulted("by_index", &Maps::by_index, [] { return std::map<json::Usize, std::uint8_t>{}; }));
};

struct Strict {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};
template <>
struct json::Record<Strict> {
    static constexpr std::string_view name = "Strict";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields = std::make_tuple(field("a", &Strict::a), field("b", &Strict::b));
};

// ---------------------------------------------------------------- enums

enum class Stage : std::uint8_t { Main, Interrupt };
template <>
struct json::Enum<Stage> {
    static constexpr std::array<std::string_view, 2> names = {"Main", "Interrupt"};
};
enum class Mode : std::uint8_t { Faithful, Modern, Mixed };
template <>
struct json::Enum<Mode> {
    static constexpr std::array<std::string_view, 3> names = {"faithful", "modern", "mixed"};
};

struct NoModel {
    bool operator==(const NoModel&) const = default;
};
struct Box {
    std::uint16_t w = 0;
    std::uint16_t h = 0;
    bool operator==(const Box&) const = default;
};
template <>
struct json::Record<Box> {
    static constexpr std::string_view name = "Box";
    static constexpr auto fields = std::make_tuple(field("w", &Box::w), field("h", &Box::h));
};
using ItemModel = std::variant<NoModel, std::string, Box>;
template <>
struct json::External<ItemModel> {
    static constexpr std::string_view name = "ItemModel";
    static constexpr std::array variants = {json::unit_variant("None"), json::newtype_variant("Model"),
                                            json::struct_variant("Box")};
};

// Internally tagged families, one nested in the other.
struct FlagPlace {
    std::uint32_t index = 0;
};
struct LocalPlace {
    std::uint32_t index = 0;
};
struct PropertyPlace {
    std::uint32_t object = 0;
    std::uint8_t id = 0;
};
template <>
struct json::Record<FlagPlace> {
    static constexpr std::string_view name = "Flag";
    static constexpr auto fields = std::make_tuple(field("index", &FlagPlace::index));
};
template <>
struct json::Record<LocalPlace> {
    static constexpr std::string_view name = "Local";
    static constexpr auto fields = std::make_tuple(field("index", &LocalPlace::index));
};
template <>
struct json::Record<PropertyPlace> {
    static constexpr std::string_view name = "Property";
    static constexpr auto fields = std::make_tuple(field("object", &PropertyPlace::object), field("id", &PropertyPlace::id));
};
using Place = std::variant<FlagPlace, LocalPlace, PropertyPlace>;
template <>
struct json::Internal<Place> {
    static constexpr std::string_view name = "Place";
    static constexpr std::array variants = {json::struct_variant("flag", "Flag"), json::struct_variant("local", "Local"),
                                            json::struct_variant("property", "Property")};
};

struct Goto {
    std::uint32_t target = 0;
};
struct Return {};
struct Assign {
    Place destination;
    std::int32_t value = 0;
};
struct ScriptRv {
    std::uint32_t target = 0;
    std::uint8_t expected = 0;
    bool save_return = false;
};
template <>
struct json::Record<Goto> {
    static constexpr std::string_view name = "Goto";
    static constexpr auto fields = std::make_tuple(field("target", &Goto::target));
};
template <>
struct json::Record<Assign> {
    static constexpr std::string_view name = "Assign";
    static constexpr auto fields = std::make_tuple(field("destination", &Assign::destination), field("value", &Assign::value));
};
template <>
struct json::Record<ScriptRv> {
    static constexpr std::string_view name = "ScriptRv";
    static constexpr auto fields = std::make_tuple(field("target", &ScriptRv::target), field("expected", &ScriptRv::expected),
                                                   field("save_return", &ScriptRv::save_return));
};
using Operation = std::variant<Goto, Return, Assign, ScriptRv>;
template <>
struct json::Internal<Operation> {
    static constexpr std::string_view name = "Operation";
    static constexpr std::array variants = {json::struct_variant("goto", "Goto"), json::unit_variant("return", "Return"),
                                            json::struct_variant("assign", "Assign"),
                                            json::struct_variant("script_rv", "ScriptRv")};
};

struct ActorReference {
    std::uint64_t generation = 0;
    std::uint64_t index = 0;
};
template <>
struct json::Record<ActorReference> {
    static constexpr std::string_view name = "ActorReference";
    static constexpr auto fields =
        std::make_tuple(field("generation", &ActorReference::generation), field("index", &ActorReference::index));
};
using ScriptValue = std::variant<std::int32_t, ActorReference>;
template <>
struct json::Untagged<ScriptValue> {
    static constexpr std::string_view name = "ScriptValue";
};

struct EnumHolder {
    Stage stage = Stage::Main;
    std::optional<Mode> mode;
    std::optional<ItemModel> model;
    std::optional<Operation> operation;
    std::optional<ScriptValue> value;
    std::optional<json::Duration> elapsed;
    std::optional<std::pair<std::uint64_t, json::Usize>> actor;
};
template <>
struct json::Record<EnumHolder> {
    static constexpr std::string_view name = "EnumHolder";
    static constexpr auto fields = std::make_tuple(
        defaulted("stage", &EnumHolder::stage, [] { return Stage::Main; }), field("mode", &EnumHolder::mode),
        field("model", &EnumHolder::model), field("operation", &EnumHolder::operation), field("value", &EnumHolder::value),
        field("elapsed", &EnumHolder::elapsed), field("actor", &EnumHolder::actor));
};

// ---------------------------------------------------------------- helpers

namespace {

template <class T>
std::string outcome(std::string_view text) {
    auto r = json::read_document<T>(text);
    return r ? std::string("ok") : r.error().text();
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

template <class T>
void check_table(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(outcome<T>(c.input), c.expected) << c.name << ": " << c.input;
}

std::string bindings(int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ",1" : "1");
    return s + "]";
}

}  // namespace

// ---------------------------------------------------------------- records

TEST(JsonRecord, ObjectAndArrayFormsReadTheSame) {
    const char* forms[] = {
        "{\"frame_scale\":256,\"nominal_ticks\":1,\"fine_ticks\":8}",
        "{\"fine_ticks\":8,\"nominal_ticks\":1,\"frame_scale\":256}",
        "[256,1,8]",
        " [ 256 , 1 , 8 ] \r\n",
        "{\"frame_scale\":256,\"extra\":{\"a\":[1,2,{\"b\":null}]},\"nominal_ticks\":1,\"fine_ticks\":8}",
        "{\"fr\\u0061me_scale\":256,\"nominal_ticks\":1,\"fine_ticks\":8,\"Frame_scale\":\"skipped\"}",
        // A skipped value is checked for grammar, never converted: no range applies.
        "{\"x\":1e400,\"frame_scale\":256,\"y\":[-1e-99999,0.5E+400],\"nominal_ticks\":1,\"fine_ticks\":8}",
    };
    for (const char* f : forms) {
        auto r = json::read_document<ClockStep>(f);
        ASSERT_TRUE(r) << f << ": " << r.error().text();
        EXPECT_EQ(*r, (ClockStep{256, 1, 8})) << f;
    }
}

TEST(JsonRecord, RecordFrameErrors) {
    check_table<ClockStep>({
        {"short array", "[256,1]", "invalid length 2, expected struct ClockStep with 3 elements at line 1 column 6"},
        {"long array", "[256,1,8,0]", "trailing characters at line 1 column 10"},
        {"array trailing comma", "[256,1,8,]", "trailing comma at line 1 column 10"},
        {"missing field", "{\"frame_scale\":256,\"nominal_ticks\":1}", "missing field `fine_ticks` at line 1 column 36"},
        {"missing before blank", "{\"frame_scale\":256 }", "missing field `nominal_ticks` at line 1 column 19"},
        {"empty object", "{}", "missing field `frame_scale` at line 1 column 1"},
        {"duplicate", "{\"frame_scale\":256,\"frame_scale\":256}", "duplicate field `frame_scale` at line 1 column 32"},
        {"duplicate before bad value", "{\"fine_ticks\":1,\"fine_ticks\":x}", "duplicate field `fine_ticks` at line 1 column 28"},
        {"boolean", "true", "invalid type: boolean `true`, expected struct ClockStep at line 1 column 4"},
        {"null", "null", "invalid type: null, expected struct ClockStep at line 1 column 4"},
        {"string", "\"a\\\"b\"", "invalid type: string \"a\\\"b\", expected struct ClockStep at line 1 column 6"},
        {"empty", "", "EOF while parsing a value at line 1 column 0"},
        {"byte order mark", "\xEF\xBB\xBF[256,1,8]", "expected value at line 1 column 1"},
        {"second value", "[256,1,8][1]", "trailing characters at line 1 column 10"},
        {"object trailing comma", "{\"frame_scale\":1,}", "trailing comma at line 1 column 18"},
        {"bad skipped value", "{\"x\":[1,,2]}", "expected value at line 1 column 9"},
        {"skipped trailing comma", "{\"x\":[1,2,]}", "trailing comma at line 1 column 11"},
        {"skipped number cut after minus", "{\"x\":-", "invalid number at line 1 column 6"},
        {"skipped number cut after point", "{\"x\":1.", "invalid number at line 1 column 7"},
        {"skipped number cut after exponent", "{\"x\":1e", "invalid number at line 1 column 7"},
        {"field number cut after minus", "{\"frame_scale\":-", "EOF while parsing a value at line 1 column 16"},
        {"field type error", "{\"frame_scale\":\"256\"}", "invalid type: string \"256\", expected u32 at line 1 column 20"},
        {"field null", "{\"frame_scale\":null}", "invalid type: null, expected u32 at line 1 column 19"},
        {"field array", "{\"frame_scale\":[1]}", "invalid type: sequence, expected u32 at line 1 column 15"},
        {"third line", "{\r\n\"frame_scale\":1,\r\n\"nominal_ticks\":-1}", "invalid value: integer `-1`, expected u32 at line 3 column 18"},
    });
}

TEST(JsonRecord, FixedArraysAndTheMenuPreferencesRecord) {
    std::string good = "{\"values\":{\"504\":1,\"-7\":3,\"601\":10,\"504\":0},\"bindings\":" + bindings(15) + "}";
    auto r = json::read_document<MenuPreferences>(good);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->values, (std::map<std::int32_t, std::int32_t>{{-7, 3}, {504, 0}, {601, 10}}));
    auto arr = json::read_document<MenuPreferences>("[{\"504\":0,\"-7\":3,\"601\":10}," + bindings(15) + "]");
    ASSERT_TRUE(arr);
    EXPECT_EQ(*arr, *r);

    std::string b16 = bindings(16);
    check_table<MenuPreferences>({
        {"14 bindings", "{\"values\":{},\"bindings\":" + bindings(14) + "}",
         "invalid length 14, expected an array of length 15 at line 1 column 52"},
        {"16 bindings", "{\"values\":{},\"bindings\":" + b16 + "}", "trailing characters at line 1 column 56"},
        {"array form of one", "[{}]", "invalid length 1, expected struct MenuPreferences with 2 elements at line 1 column 3"},
        {"array form of none", "[]", "invalid length 0, expected struct MenuPreferences with 2 elements at line 1 column 1"},
        {"both missing", "{}", "missing field `values` at line 1 column 1"},
        {"values not a map", "{\"values\":[]}", "invalid type: sequence, expected a map at line 1 column 10"},
        {"bindings not an array", "{\"values\":{},\"bindings\":7}", "invalid type: integer `7`, expected an array of length 15 at line 1 column 25"},
        {"binding too large", "{\"values\":{},\"bindings\":[256]}", "invalid value: integer `256`, expected u8 at line 1 column 28"},
        {"key letter", "{\"values\":{\"a\":1}}", "invalid value: expected key to be a number in quotes at line 1 column 12"},
        {"key blank before", "{\"values\":{\" 5\":1}}", "invalid value: expected key to be a number in quotes at line 1 column 12"},
        {"key blank after", "{\"values\":{\"5 \":1}}", "expected `\"` at line 1 column 14"},
        {"key letter after", "{\"values\":{\"5x\":1}}", "expected `\"` at line 1 column 14"},
        {"key leading zero", "{\"values\":{\"03\":1}}", "invalid number at line 1 column 14"},
        {"key out of range", "{\"values\":{\"2147483648\":1}}", "invalid value: integer `2147483648`, expected i32 at line 1 column 22"},
        {"key fraction", "{\"values\":{\"1.5\":1}}", "invalid type: floating point `1.5`, expected i32 at line 1 column 15"},
        {"key not a string", "{\"values\":{5:1}}", "key must be a string at line 1 column 12"},
        {"key escaped", "{\"values\":{\"\\u0035\":1}}", "invalid value: expected key to be a number in quotes at line 1 column 12"},
        {"key cut", "{\"values\":{\"5", "expected `\"` at line 1 column 13"},
    });
}

TEST(JsonRecord, PresenceDefaultsAndArrayTails) {
    auto none = json::read_document<Mixed>("{\"id\":1}");
    ASSERT_TRUE(none) << none.error().text();
    EXPECT_EQ(*none, (Mixed{1, std::nullopt, 40, {"none"}}));
    auto null_opt = json::read_document<Mixed>("{\"id\":1,\"selected\":null}");
    ASSERT_TRUE(null_opt);
    EXPECT_EQ(*null_opt, *none);
    auto tail = json::read_document<Mixed>("[1,null]");
    ASSERT_TRUE(tail) << tail.error().text();
    EXPECT_EQ(*tail, *none);
    auto full = json::read_document<Mixed>("[1,5,-3,[\"a\"]]");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (Mixed{1, std::uint16_t{5}, -3, {"a"}}));
    check_table<Mixed>({
        {"optional needs its place", "[1]", "invalid length 1, expected struct Mixed with 4 elements at line 1 column 2"},
        {"null for a defaulted field", "{\"id\":1,\"torch\":null}", "invalid type: null, expected i32 at line 1 column 20"},
        {"duplicate optional", "{\"id\":1,\"selected\":null,\"selected\":2}", "duplicate field `selected` at line 1 column 34"},
        {"too long", "[1,null,1,[],2]", "trailing characters at line 1 column 14"},
    });
    // A cut array names the position of the first field without a default.
    check_table<GapRecord>({{"gap", "[1]", "invalid length 2, expected struct GapRecord with 3 elements at line 1 column 2"}});
    EXPECT_EQ(json::read_document<GapRecord>("[1,2,3]")->c, 3);
    check_table<Single>({{"one element text", "[]", "invalid length 0, expected struct Single with 1 element at line 1 column 1"}});
}

TEST(JsonRecord, NumberClassesAgainstFieldTypes) {
    auto field_of = [](const std::string& key, const std::string& value) { return "{\"" + key + "\":" + value + "}"; };
    struct NumberCase {
        const char* key;
        const char* value;
        const char* message;  // without position; "ok" when accepted
    };
    const NumberCase cases[] = {
        {"u8", "255", "ok"},
        {"u8", "256", "invalid value: integer `256`, expected u8"},
        {"u8", "-1", "invalid value: integer `-1`, expected u8"},
        {"u8", "1.5", "invalid type: floating point `1.5`, expected u8"},
        {"u8", "1.0", "invalid type: floating point `1.0`, expected u8"},
        {"u8", "01", "invalid number"},
        {"u8", "null", "invalid type: null, expected u8"},
        {"u8", "+1", "expected value"},
        {"u8", "true", "invalid type: boolean `true`, expected u8"},
        {"u8", "{}", "invalid type: map, expected u8"},
        {"u16", "65535", "ok"},
        {"u16", "65536", "invalid value: integer `65536`, expected u16"},
        {"u32", "4294967295", "ok"},
        {"u32", "1e2", "invalid type: floating point `100.0`, expected u32"},
        {"u32", "-0", "invalid type: floating point `-0.0`, expected u32"},
        {"u32", "0", "ok"},
        {"u64", "18446744073709551615", "ok"},
        {"u64", "18446744073709551616", "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        {"i8", "-128", "ok"},
        {"i8", "128", "invalid value: integer `128`, expected i8"},
        {"i16", "-32769", "invalid value: integer `-32769`, expected i16"},
        {"i32", "-2147483648", "ok"},
        {"i32", "2147483648", "invalid value: integer `2147483648`, expected i32"},
        {"i32", "\"7\"", "invalid type: string \"7\", expected i32"},
        {"i64", "-9223372036854775808", "ok"},
        {"i64", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
        {"index", "18446744073709551615", "ok"},
        {"index", "-1", "invalid value: integer `-1`, expected usize"},
        {"f32", "3", "ok"},
        {"f32", "null", "invalid type: null, expected f32"},
        {"f32", "\"1\"", "invalid type: string \"1\", expected f32"},
        {"f32", "1e400", "number out of range"},
        {"flag", "1", "invalid type: integer `1`, expected a boolean"},
        {"flag", "tru", "expected ident"},
        {"flag", "trux", "expected ident"},
        {"text", "null", "invalid type: null, expected a string"},
        {"text", "\"\\u00e9\"", "ok"},
    };
    for (const auto& c : cases) {
        std::string doc = field_of(c.key, c.value);
        auto r = json::read_document<Scalars>(doc);
        std::string got = r ? "ok" : r.error().message();
        EXPECT_EQ(got, c.message) << doc;
    }
    // Type errors sit at the value's last byte.
    EXPECT_EQ(outcome<Scalars>("{\"u8\": 1.5 }"), "invalid type: floating point `1.5`, expected u8 at line 1 column 10");
    auto floats = json::read_document<Scalars>("{\"f32\":-3}");
    EXPECT_EQ(floats->f32, -3.0f);
    EXPECT_EQ(json::read_document<Scalars>("{\"f32\":0.5}")->f32, 0.5f);
    EXPECT_EQ(json::read_document<Scalars>("{\"f32\":1e38}")->f32, 1e38f);
    EXPECT_TRUE(std::isinf(json::read_document<Scalars>("{\"f32\":1e39}")->f32));
    EXPECT_EQ(json::read_document<Scalars>("{\"f32\":-1e39}")->f32, -INFINITY);
    EXPECT_TRUE(std::signbit(json::read_document<Scalars>("{\"f32\":-0}")->f32));
    EXPECT_EQ(json::read_document<Scalars>("{\"f32\":16777217}")->f32, 16777216.0f);
    // Long integers take the nearest single-precision value: 2^60 + 2^36 + 1 lies just
    // above a midpoint that a detour through double precision would land on.
    EXPECT_EQ(json::read_document<Scalars>("{\"f32\":1152921573326323713}")->f32, 0x1.000002p60f);
    EXPECT_EQ(json::read_document<Scalars>("{\"f32\":-1152921573326323713}")->f32, -0x1.000002p60f);
}

TEST(JsonRecord, MapsByNumberAndByName) {
    auto r = json::read_document<Maps>(
        "{\"by_number\":{\"65535\":1,\"0\":2,\"10\":3,\"9\":4,\"10\":5},\"by_name\":{\"b\":1,\"a\":2,\"b\":3},\"by_index\":{\"18446744073709551615\":1}}");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->by_number, (std::map<std::uint16_t, std::int32_t>{{0, 2}, {9, 4}, {10, 5}, {65535, 1}}));
    EXPECT_EQ(r->by_name, (std::map<std::string, std::uint8_t>{{"a", 2}, {"b", 3}}));
    EXPECT_EQ(json::to_compact(*r),
              "{\"by_number\":{\"0\":2,\"9\":4,\"10\":5,\"65535\":1},\"by_name\":{\"a\":2,\"b\":3},\"by_index\":{\"18446744073709551615\":1}}");
    check_table<Maps>({
        {"u16 key too large", "{\"by_number\":{\"65536\":1}}", "invalid value: integer `65536`, expected u16 at line 1 column 20"},
        {"u16 key negative", "{\"by_number\":{\"-1\":1}}", "invalid value: integer `-1`, expected u16 at line 1 column 17"},
        {"usize key negative", "{\"by_index\":{\"-1\":1}}", "invalid value: integer `-1`, expected usize at line 1 column 16"},
        {"map null", "{\"by_name\":null}", "invalid type: null, expected a map at line 1 column 15"},
    });

    // From a tree in document order: the same map, repeats still won by the last;
    // entries are read in the tree's order, so its first bad entry is the one named.
    auto ordered = json::parse_ordered("{\"by_number\":{\"65535\":1,\"0\":2,\"10\":3,\"9\":4,\"10\":5}}");
    ASSERT_TRUE(ordered);
    auto from_tree = json::read_value_as<Maps>(*ordered);
    ASSERT_TRUE(from_tree) << from_tree.error().text();
    EXPECT_EQ(from_tree->by_number, r->by_number);
    auto bad = json::parse_ordered("{\"by_number\":{\"10\":\"x\",\"9\":1.5}}");
    ASSERT_TRUE(bad);
    EXPECT_EQ(json::read_value_as<Maps>(*bad).error().message(), "invalid type: string \"x\", expected i32");
    // A bad key and a bad entry: whichever comes first in the tree is named.
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"{\"by_number\":{\"10\":\"x\",\"y\":1}}", "invalid type: string \"x\", expected i32"},
             {"{\"by_number\":{\"y\":1,\"10\":\"x\"}}", "invalid value: expected key to be a number in quotes"},
             {"{\"by_number\":{\"9\":1,\"70000\":1,\"10\":\"x\"}}", "invalid value: integer `70000`, expected u16"}}) {
        auto tree = json::parse_ordered(text);
        ASSERT_TRUE(tree);
        EXPECT_EQ(json::read_value_as<Maps>(*tree).error().message(), message) << text;
    }
    // A tree lists number keys as texts sort.
    EXPECT_EQ(json::to_compact(json::to_value(*r)),
              "{\"by_index\":{\"18446744073709551615\":1},\"by_name\":{\"a\":2,\"b\":3},"
              "\"by_number\":{\"0\":2,\"10\":5,\"65535\":1,\"9\":4}}");
}

// Number-keyed maps of every small size and spread of keys become trees with
// each entry once, under its decimal text, in text order.
TEST(JsonRecord, NumberKeyedMapsListEveryEntryOnceInTextOrder) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::map<std::uint32_t, int> m;
        const std::size_t n = static_cast<std::size_t>(round % 40);
        const std::uint32_t spread = round % 3 == 0 ? 100u : round % 3 == 1 ? 100000u : UINT32_MAX;
        while (m.size() < n) m.emplace(static_cast<std::uint32_t>(rng() % spread), static_cast<int>(m.size()));
        if (round % 7 == 0) m[UINT32_MAX] = -1;
        std::vector<std::string> texts;
        for (const auto& [k, v] : m) texts.push_back(std::to_string(k));
        std::sort(texts.begin(), texts.end());
        const json::Value tree = json::to_value(m);
        ASSERT_EQ(tree.as_object().size(), m.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& member = tree.as_object()[i];
            ASSERT_EQ(member.first.view(), texts[i]) << round;
            EXPECT_EQ(member.second.as_number().as_double(), m.at(static_cast<std::uint32_t>(std::stoul(texts[i]))));
        }
        auto back = json::read_value_as<std::map<std::uint32_t, int>>(tree);
        ASSERT_TRUE(back) << back.error().text();
        EXPECT_EQ(*back, m);
    }
}

TEST(JsonRecord, UnknownKeysAreRefusedWhereAsked) {
    check_table<Strict>({
        {"unknown", "{\"a\":1,\"c\":2}", "unknown field `c`, expected `a` or `b` at line 1 column 10"},
        {"known", "{\"a\":1,\"b\":2}", "ok"},
    });
}

TEST(JsonRecord, NestingLimitCountsReadContainersButNotSkippedOnes) {
    auto holder = [](int arrays) {
        return "{\"free\":" + std::string(static_cast<std::size_t>(arrays), '[') + std::string(static_cast<std::size_t>(arrays), ']') + "}";
    };
    // The record is level 1, so 126 nested arrays make 127 open containers.
    EXPECT_EQ(outcome<Holder>(holder(126)), "ok");
    EXPECT_EQ(outcome<Holder>(holder(127)), "recursion limit exceeded at line 1 column 135");

    const std::size_t depth = 100000;
    std::string deep = "{\"skip\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"free\":1,\"tail\":3}";
    auto r = json::read_document<Holder>(deep);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->tail, 3);
    std::string deep_objects = "{\"skip\":";
    for (std::size_t i = 0; i < depth; ++i) deep_objects += "{\"k\":";
    deep_objects += "null" + std::string(depth, '}') + ",\"free\":1}";
    EXPECT_EQ(outcome<Holder>(deep_objects), "ok");
}

TEST(JsonRecord, ListsOfFlagsAndListsOfLists) {
    auto r = json::read_document<Holder>("{\"free\":null,\"flags\":[true,false,true],\"rows\":[[1,2.5],[],[-3]]}");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(r->rows, (std::vector<std::vector<float>>{{1.0f, 2.5f}, {}, {-3.0f}}));
    EXPECT_EQ(json::to_compact(*r), "{\"free\":null,\"tail\":0,\"flags\":[true,false,true],\"rows\":[[1.0,2.5],[],[-3.0]]}");
    // A failed list leaves the gathering buffer clean for the next read.
    EXPECT_EQ(outcome<Holder>("{\"free\":1,\"rows\":[[1,2],[3,\"x\"]]}"),
              "invalid type: string \"x\", expected f32 at line 1 column 30");
    auto again = json::read_document<Holder>("{\"free\":1,\"rows\":[[4]]}");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rows, (std::vector<std::vector<float>>{{4.0f}}));
    EXPECT_EQ(outcome<Holder>("{\"free\":1,\"flags\":[1]}"), "invalid type: integer `1`, expected a boolean at line 1 column 20");
}

TEST(JsonRecord, FreeValuesKeepNumberClassesAndSortKeys) {
    auto r = json::read_document<Holder>("{\"free\":{\"b\":[1,-1,1.0,\"x\"],\"a\":null,\"b\":{\"z\":1,\"y\":2}}}");
    ASSERT_TRUE(r);
    EXPECT_EQ(json::to_compact(r->free), "{\"a\":null,\"b\":{\"y\":2,\"z\":1}}");
    auto list = json::read_document<Holder>("{\"free\":[18446744073709551615,-9223372036854775808,-0,1e2]}");
    ASSERT_TRUE(list);
    const auto& a = list->free.as_array();
    EXPECT_EQ(a[0].as_number().kind, json::Number::Kind::U64);
    EXPECT_EQ(a[1].as_number().kind, json::Number::Kind::I64);
    EXPECT_EQ(a[2].as_number().kind, json::Number::Kind::F64);
    EXPECT_EQ(json::to_compact(list->free), "[18446744073709551615,-9223372036854775808,-0.0,100.0]");

    // A free value built in memory is written like one read back: members in byte order.
    Holder built;
    built.free = json::Value::object();
    built.free.set("b", 1);
    built.free.set("a", json::Value::array());
    built.free.as_object().emplace_back("b", 2);
    std::string text = json::to_compact(built);
    EXPECT_EQ(text, "{\"free\":{\"a\":[],\"b\":2},\"tail\":0,\"flags\":[],\"rows\":[]}");
    auto back = json::read_document<Holder>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(json::to_compact(*back), text);
}

// ---------------------------------------------------------------- enums

TEST(JsonEnum, UnitEnums) {
    auto stage = [](const std::string& v) { return outcome<EnumHolder>("{\"stage\":" + v + "}"); };
    EXPECT_EQ(stage("\"Main\""), "ok");
    EXPECT_EQ(stage("{\"Interrupt\":null}"), "ok");
    EXPECT_EQ(json::read_document<EnumHolder>("{\"stage\":{\"Interrupt\":null}}")->stage, Stage::Interrupt);
    EXPECT_EQ(stage("\"main\""), "unknown variant `main`, expected `Main` or `Interrupt` at line 1 column 15");
    EXPECT_EQ(stage("{\"Main\":1}"), "invalid type: integer `1`, expected unit at line 1 column 18");
    EXPECT_EQ(stage("{\"Main\":null,\"Interrupt\":null}"), "expected value at line 1 column 22");
    EXPECT_EQ(stage("{}"), "expected value at line 1 column 11");
    EXPECT_EQ(stage("{1:null}"), "invalid type: integer `1`, expected variant identifier at line 1 column 11");
    EXPECT_EQ(stage("0"), "expected value at line 1 column 10");
    EXPECT_EQ(stage("null"), "expected value at line 1 column 10");
    EXPECT_EQ(stage("{\"Main\":nul"), "expected ident at line 1 column 21");
    EXPECT_EQ(outcome<EnumHolder>("{\"stage\":{\"Main\":nul"), "EOF while parsing a value at line 1 column 20");
    EXPECT_EQ(stage("{\"Main\":null"), "EOF while parsing an object at line 1 column 22");
    auto mode = [](const std::string& v) { return outcome<EnumHolder>("{\"mode\":" + v + "}"); };
    EXPECT_EQ(mode("\"Modern\""), "unknown variant `Modern`, expected one of `faithful`, `modern`, `mixed` at line 1 column 16");
    EXPECT_EQ(mode("\"\""), "unknown variant ``, expected one of `faithful`, `modern`, `mixed` at line 1 column 10");
    EXPECT_EQ(mode("null"), "ok");
    EXPECT_EQ(json::to_compact(*json::read_document<EnumHolder>("{\"stage\":\"Interrupt\",\"mode\":{\"modern\":null}}")),
              "{\"stage\":\"Interrupt\",\"mode\":\"modern\",\"model\":null,\"operation\":null,\"value\":null,\"elapsed\":null,\"actor\":null}");
}

TEST(JsonEnum, ExternalTagIsReadAsAValue) {
    // The member after '{' names the variant: it is a value of its own, not an object key.
    check_table<EnumHolder>({
        {"end after brace", "{\"stage\":{", "EOF while parsing a value at line 1 column 10"},
        {"end after brace and blank", "{\"model\": { ", "EOF while parsing a value at line 1 column 12"},
        {"integer tag", "{\"stage\":{1:null}}", "invalid type: integer `1`, expected variant identifier at line 1 column 11"},
        {"negative tag", "{\"model\":{-2.5:null}}", "invalid type: floating point `-2.5`, expected variant identifier at line 1 column 14"},
        {"list tag", "{\"stage\":{[]:null}}", "invalid type: sequence, expected variant identifier at line 1 column 10"},
        {"null tag", "{\"model\":{null:1}}", "invalid type: null, expected variant identifier at line 1 column 14"},
        {"boolean tag", "{\"stage\":{true}}", "invalid type: boolean `true`, expected variant identifier at line 1 column 14"},
        {"no value at all", "{\"stage\":{x}}", "expected value at line 1 column 11"},
        {"empty object", "{\"stage\":{}}", "expected value at line 1 column 11"},
    });
}

TEST(JsonEnum, ExternallyTaggedVariants) {
    auto read_model = [](const std::string& v) { return json::read_document<EnumHolder>("{\"model\":" + v + "}"); };
    auto none = read_model("\"None\"");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->model->index(), 0u);
    auto named = read_model("{\"Model\":\"tree.3d\"}");
    ASSERT_TRUE(named);
    EXPECT_EQ(std::get<1>(*named->model), "tree.3d");
    auto box = read_model("{\"Box\":[3,4]}");
    ASSERT_TRUE(box) << box.error().text();
    EXPECT_EQ(std::get<2>(*box->model), (Box{3, 4}));
    EXPECT_EQ(json::to_compact(*box->model), "{\"Box\":{\"w\":3,\"h\":4}}");
    EXPECT_EQ(json::to_compact(*named->model), "{\"Model\":\"tree.3d\"}");
    EXPECT_EQ(json::to_compact(*none->model), "\"None\"");

    auto err = [&](const std::string& v) {
        auto r = read_model(v);
        return r ? std::string("ok") : r.error().text();
    };
    EXPECT_EQ(err("\"Model\""), "invalid type: unit variant, expected newtype variant at line 1 column 16");
    EXPECT_EQ(err("\"Box\""), "invalid type: unit variant, expected struct variant at line 1 column 14");
    EXPECT_EQ(err("{\"Box\":{\"w\":1}}"), "missing field `h` at line 1 column 22");
    EXPECT_EQ(err("{\"Box\":[1]}"), "invalid length 1, expected struct variant ItemModel::Box with 2 elements at line 1 column 18");
    EXPECT_EQ(err("{\"Box\":true}"), "invalid type: boolean `true`, expected struct variant ItemModel::Box at line 1 column 20");
    EXPECT_EQ(err("{\"Model\":\"a\",\"Box\":[1,2]}"), "expected value at line 1 column 22");
    EXPECT_EQ(err("{\"Cone\":1}"), "unknown variant `Cone`, expected one of `None`, `Model`, `Box` at line 1 column 16");
}

TEST(JsonEnum, InternallyTaggedFromTheText) {
    auto op = [](const std::string& v) { return json::read_document<EnumHolder>("{\"operation\":" + v + "}"); };
    auto err = [&](const std::string& v) {
        auto r = op(v);
        return r ? std::string("ok") : r.error().text();
    };
    for (const char* form : {"{\"type\":\"goto\",\"target\":7}", "{\"target\":7,\"type\":\"goto\"}",
                             "{\"target\":7,\"label\":3,\"note\":\"x\",\"type\":\"goto\"}", "[\"goto\",7]"}) {
        auto r = op(form);
        ASSERT_TRUE(r) << form << ": " << r.error().text();
        ASSERT_EQ(r->operation->index(), 0u) << form;
        EXPECT_EQ(std::get<0>(*r->operation).target, 7u) << form;
    }
    EXPECT_EQ(op("{\"type\":\"return\",\"target\":3}")->operation->index(), 1u);
    EXPECT_EQ(op("[\"return\"]")->operation->index(), 1u);
        EXPECT_EQ(err("{\"type\":\"Goto\",\"target\":7}"),
              "unknown variant `Goto`, expected one of `goto`, `return`, `assign`, `script_rv` at line 1 column 27");
    EXPECT_EQ(err("{\"type\":5}"), "invalid type: integer `5`, expected variant identifier at line 1 column 22");
    EXPECT_EQ(err("{\"type\":\"goto\",\"type\":\"return\"}"), "duplicate field `type` at line 1 column 34");
    EXPECT_EQ(err("{\"target\":1}"), "missing field `type` at line 1 column 24");
    EXPECT_EQ(err("[]"), "missing field `type` at line 1 column 14");
    EXPECT_EQ(err("\"goto\""), "invalid type: string \"goto\", expected internally tagged enum Operation at line 1 column 19");
    EXPECT_EQ(err("7"), "invalid type: integer `7`, expected internally tagged enum Operation at line 1 column 14");
    EXPECT_EQ(err("[\"goto\"]"), "invalid length 0, expected struct variant Operation::Goto with 1 element at line 1 column 21");
    EXPECT_EQ(err("[\"goto\",7,8]"), "invalid length 2, expected 1 element in sequence at line 1 column 25");
    EXPECT_EQ(err("[\"assign\",{\"type\":\"flag\",\"index\":1}]"),
              "invalid length 1, expected struct variant Operation::Assign with 2 elements at line 1 column 49");
    EXPECT_EQ(err("[\"return\",3]"), "invalid length 1, expected 0 elements in sequence at line 1 column 25");
    EXPECT_EQ(err("{\"type\":\"goto\"}"), "missing field `target` at line 1 column 28");
    EXPECT_EQ(err("{\"type\":\"script_rv\"}"), "missing field `target` at line 1 column 33");
    EXPECT_EQ(err("{\"type\":\"goto\",\"target\":1,\"target\":2}"), "duplicate field `target` at line 1 column 50");
    EXPECT_EQ(err("{\"type\":\"goto\",\"target\":-1}"), "invalid value: integer `-1`, expected u32 at line 1 column 40");
    EXPECT_EQ(err("{\"type\":\"goto\",\"target\":7.0}"), "invalid type: floating point `7.0`, expected u32 at line 1 column 41");
    EXPECT_EQ(err("{\"type\":\"script_rv\",\"target\":1,\"expected\":1,\"save_return\":1}"),
              "invalid type: integer `1`, expected a boolean at line 1 column 73");
    // A syntax error after a good tag wins over a missing field.
    EXPECT_EQ(err("{\"type\":\"goto\",\"a\":1 \"b\":2}"), "expected `,` or `}` at line 1 column 35");
    // Buffered members spend nesting units.
    std::string deep = "{\"type\":\"return\",\"x\":" + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_EQ(err(deep), "recursion limit exceeded at line 1 column 160");
    EXPECT_EQ(json::to_compact(*op("[\"goto\",7]")->operation), "{\"type\":\"goto\",\"target\":7}");
    EXPECT_EQ(json::to_compact(*op("[\"return\"]")->operation), "{\"type\":\"return\"}");
}

TEST(JsonEnum, InternallyTaggedInsideABufferedCopy) {
    auto op = [](const std::string& v) { return json::read_document<EnumHolder>("{\"operation\":" + v + "}"); };
    auto err = [&](const std::string& v) {
        auto r = op(v);
        return r ? std::string("ok") : r.error().text();
    };
    for (const char* dest : {"{\"index\":2,\"type\":\"local\"}", "[\"local\",2]", "{\"type\":1,\"index\":2}", "[1,2]"}) {
        std::string text = std::string("{\"type\":\"assign\",\"value\":5,\"destination\":") + dest + "}";
        auto r = op(text);
        ASSERT_TRUE(r) << text << ": " << r.error().text();
        const auto& a = std::get<2>(*r->operation);
        ASSERT_EQ(a.destination.index(), 1u) << dest;
        EXPECT_EQ(std::get<1>(a.destination).index, 2u);
        EXPECT_EQ(a.value, 5);
    }
    auto dest_err = [&](const std::string& d) { return err("{\"type\":\"assign\",\"value\":5,\"destination\":" + d + "}"); };
    // Every error of a buffered copy sits at the closing bracket of the operation.
    EXPECT_EQ(dest_err("{\"type\":3,\"index\":2}"), "invalid value: integer `3`, expected variant index 0 <= i < 3 at line 1 column 75");
    EXPECT_EQ(dest_err("{\"type\":-1,\"index\":2}"), "invalid type: integer `-1`, expected variant identifier at line 1 column 76");
    EXPECT_EQ(dest_err("{\"type\":\"nope\"}"), "unknown variant `nope`, expected one of `flag`, `local`, `property` at line 1 column 70");
    EXPECT_EQ(dest_err("\"local\""), "invalid type: string \"local\", expected internally tagged enum Place at line 1 column 62");
    EXPECT_EQ(dest_err("[]"), "missing field `type` at line 1 column 57");
    EXPECT_EQ(dest_err("{\"index\":1}"), "missing field `type` at line 1 column 66");
    EXPECT_EQ(dest_err("{\"type\":\"flag\",\"type\":\"flag\"}"), "duplicate field `type` at line 1 column 84");
    EXPECT_EQ(dest_err("[\"property\",1,2,3]"), "invalid length 3, expected 2 elements in sequence at line 1 column 73");
    EXPECT_EQ(dest_err("[\"property\",1]"), "invalid length 1, expected struct variant Place::Property with 2 elements at line 1 column 69");
    EXPECT_EQ(dest_err("{\"type\":\"flag\",\"index\":1.0}"), "invalid type: floating point `1.0`, expected u32 at line 1 column 82");
}

TEST(JsonEnum, UntaggedTriesVariantsInOrder) {
    auto val = [](const std::string& v) { return json::read_document<EnumHolder>("{\"value\":" + v + "}"); };
    auto i = val("-5");
    ASSERT_TRUE(i);
    EXPECT_EQ(std::get<0>(*i->value), -5);
    auto ref = val("{\"generation\":3,\"index\":4}");
    ASSERT_TRUE(ref);
    EXPECT_EQ(std::get<1>(*ref->value).index, 4u);
    auto arr = val("[3,4]");
    ASSERT_TRUE(arr);
    EXPECT_EQ(std::get<1>(*arr->value).generation, 3u);
    for (const char* bad : {"2147483648", "1.0", "\"x\"", "{\"generation\":3}"}) {
        auto r = val(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().message(), "data did not match any variant of untagged enum ScriptValue") << bad;
    }
    EXPECT_EQ(val("1.0").error().text(), "data did not match any variant of untagged enum ScriptValue at line 1 column 12");
    EXPECT_EQ(json::to_compact(*ref->value), "{\"generation\":3,\"index\":4}");
    EXPECT_EQ(json::to_compact(*i->value), "-5");
}

TEST(JsonEnum, DurationsAndPairs) {
    auto dur = [](const std::string& v) { return json::read_document<EnumHolder>("{\"elapsed\":" + v + "}"); };
    auto d = dur("{\"secs\":1,\"nanos\":1500000000}");
    ASSERT_TRUE(d);
    EXPECT_EQ(*d->elapsed, (json::Duration{2, 500000000}));
    EXPECT_EQ(*dur("[5,6]")->elapsed, (json::Duration{5, 6}));
    EXPECT_EQ(dur("{\"secs\":18446744073709551615,\"nanos\":1000000000}").error().message(), "overflow deserializing Duration");
    EXPECT_EQ(dur("{\"secs\":1,\"nanos\":2,\"extra\":3}").error().message(), "unknown field `extra`, expected `secs` or `nanos`");
    EXPECT_EQ(dur("{\"secs\":1}").error().message(), "missing field `nanos`");
    EXPECT_EQ(dur("{\"secs\":1,\"secs\":1}").error().message(), "duplicate field `secs`");
    EXPECT_EQ(dur("[1]").error().message(), "invalid length 1, expected struct Duration");
    EXPECT_EQ(dur("1").error().message(), "invalid type: integer `1`, expected struct Duration");

    auto pair = [](const std::string& v) { return json::read_document<EnumHolder>("{\"actor\":" + v + "}"); };
    EXPECT_EQ(pair("[1,2]")->actor->second.value, 2u);
    EXPECT_EQ(pair("[1]").error().message(), "invalid length 1, expected a tuple of size 2");
    EXPECT_EQ(pair("[1,-2]").error().message(), "invalid value: integer `-2`, expected usize");
    EXPECT_EQ(pair("[1,2,3]").error().message(), "trailing characters");
    EXPECT_EQ(pair("{}").error().message(), "invalid type: map, expected a tuple of size 2");
}

// ---------------------------------------------------------------- writing

TEST(JsonRecordWriter, CompactInDeclaredOrderAndBack) {
    MenuPreferences p;
    p.values = {{601, 10}, {504, 1}, {-3, 2}};
    for (std::size_t i = 0; i < 15; ++i) p.bindings[i] = static_cast<std::uint8_t>(i * 9);
    std::string text = json::to_compact(p);
    EXPECT_EQ(text, "{\"values\":{\"-3\":2,\"504\":1,\"601\":10},\"bindings\":[0,9,18,27,36,45,54,63,72,81,90,99,108,117,126]}");
    auto back = json::read_document<MenuPreferences>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    std::string pretty = json::to_pretty(p);
    EXPECT_EQ(pretty.substr(0, 40), "{\n  \"values\": {\n    \"-3\": 2,\n    \"504\": ");
    auto pretty_back = json::read_document<MenuPreferences>(pretty);
    ASSERT_TRUE(pretty_back);
    EXPECT_EQ(*pretty_back, p);
    // The same record always gives the same bytes.
    EXPECT_EQ(json::to_compact(p), text);

    Mixed m{3, std::nullopt, -1, {"a\"b", "\n"}};
    EXPECT_EQ(json::to_compact(m), "{\"id\":3,\"selected\":null,\"torch\":-1,\"notes\":[\"a\\\"b\",\"\\n\"]}");
    Single nan{std::nanf("")};
    EXPECT_EQ(json::to_compact(nan), "{\"level\":null}");
    EXPECT_EQ(outcome<Single>(json::to_compact(nan)), "invalid type: null, expected f32 at line 1 column 13");
}

// ---------------------------------------------------------------- a request decoder shape

enum class Action : std::uint8_t { Press, Release, Tap };
template <>
struct json::Enum<Action> {
    static constexpr std::array<std::string_view, 3> names = {"press", "release", "tap"};
};
struct ListOp {};
struct CreateOp {
    std::uint16_t slot = 0;
};
template <>
struct json::Record<CreateOp> {
    static constexpr std::string_view name = "Create";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields = std::make_tuple(field("slot", &CreateOp::slot));
};
using SlotOp = std::variant<ListOp, ListOp, ListOp, ListOp, CreateOp, CreateOp, CreateOp, CreateOp>;
template <>
struct json::Internal<SlotOp> {
    static constexpr std::string_view name = "SlotOperation";
    static constexpr std::array variants = {
        json::unit_variant("list", "List"),          json::unit_variant("quick_save", "QuickSave"),
        json::unit_variant("auto_save", "AutoSave"), json::unit_variant("discard_auto_save", "DiscardAutoSave"),
        json::struct_variant("create", "Create"),    json::struct_variant("overwrite", "Overwrite"),
        json::struct_variant("load", "Load"),        json::struct_variant("delete", "Delete")};
};
struct Ping {};
struct InputCmd {
    Action action = Action::Press;
};
struct SlotsCmd {
    SlotOp operation;
};
struct ConsoleCmd {
    std::string line;
    bool open = false;
};
template <>
struct json::Record<InputCmd> {
    static constexpr std::string_view name = "Input";
    static constexpr auto fields = std::make_tuple(field("action", &InputCmd::action));
};
template <>
struct json::Record<SlotsCmd> {
    static constexpr std::string_view name = "SessionSlots";
    static constexpr auto fields = std::make_tuple(field("operation", &SlotsCmd::operation));
};
template <>
struct json::Record<ConsoleCmd> {
    static constexpr std::string_view name = "Console";
    static constexpr auto fields = std::make_tuple(defaulted("line", &ConsoleCmd::line, [] { return std::string(); }),
                                                   defaulted("open", &ConsoleCmd::open, [] { return false; }));
};
using Command = std::variant<Ping, InputCmd, SlotsCmd, ConsoleCmd>;
template <>
struct json::Internal<Command> {
    static constexpr std::string_view name = "Command";
    static constexpr std::array variants = {json::unit_variant("ping", "Ping"), json::struct_variant("input", "Input"),
                                            json::struct_variant("session_slots", "SessionSlots"),
                                            json::struct_variant("console", "Console")};
};

TEST(JsonRecordWriter, ListsOfNumbers) {
    const Lists lists{{1.5f, -0.0f, 1e20f, 0.1f}, {-128, 0, 127}, {18446744073709551615ull, 0}, {}, {{65535, 7}}};
    const std::string compact =
        "{\"levels\":[1.5,-0.0,1e+20,0.1],\"small\":[-128,0,127],\"big\":[18446744073709551615,0],\"none\":[],"
        "\"pair\":[65535,7]}";
    EXPECT_EQ(json::to_compact(lists), compact);
    const std::string pretty =
        "{\n  \"levels\": [\n    1.5,\n    -0.0,\n    1e+20,\n    0.1\n  ],\n  \"small\": [\n    -128,\n    0,\n    127\n  ],\n"
        "  \"big\": [\n    18446744073709551615,\n    0\n  ],\n  \"none\": [],\n  \"pair\": [\n    65535,\n    7\n  ]\n}";
    EXPECT_EQ(json::to_pretty(lists), pretty);

    // A non-finite float in a list is written as null and, when strict, refused by its field.
    for (auto style : {json::Writer::Style::Compact, json::Writer::Style::Pretty}) {
        Lists odd = lists;
        odd.levels = {2.0f, INFINITY, std::nanf("")};
        json::Writer w(style);
        w.set_strict_floats(true);
        json::write(w, odd);
        EXPECT_EQ(w.refused(), "Lists field `levels` holds a non-finite float");
        if (style == json::Writer::Style::Compact) {
            EXPECT_EQ(w.out().substr(0, 26), "{\"levels\":[2.0,null,null],");
        }
    }
}

TEST(JsonRecordWriter, LargeTextsGrowAndReadBack) {
    // Tens of megabytes: the buffer is reserved from a guess, or grown while
    // writing, in its large-buffer form; every value must come back.
    Lists lists;
    for (int i = 0; i < 3000000; ++i) lists.levels.push_back(static_cast<float>(i) * 0.37f - 5000.0f);
    lists.big.assign(500000, 18446744073709551615ull);
    const std::string text = json::to_compact(lists);
    EXPECT_GT(text.size(), std::size_t{32} << 20);
    auto back = json::read_document<Lists>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->levels, lists.levels);
    EXPECT_EQ(back->big, lists.big);

    json::Writer w;
    w.begin_array();
    for (int i = 0; i < 1000000; ++i) w.string("entry " + std::to_string(i));
    w.end_array();
    auto tree = json::parse(w.out());
    ASSERT_TRUE(tree) << tree.error().text();
    ASSERT_EQ(tree->as_array().size(), 1000000u);
    EXPECT_EQ(tree->as_array()[999999].as_string(), "entry 999999");
    const std::string written(w.out());
    EXPECT_EQ(w.take(), written);
}

TEST(JsonEnum, EnumsInsideABufferedCopyUseTheirOwnTexts) {
    auto cmd = [](const std::string& text) {
        auto r = json::read_document<Command>(text);
        return r ? std::string("ok") : r.error().message();
    };
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":\"press\"}"), "ok");
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":{\"tap\":null}}"), "ok");
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":{\"tap\":{}}}"), "ok");
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":{\"tap\":1}}"), "invalid type: integer `1`, expected unit");
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":{}}"), "invalid value: map, expected map with a single key");
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":{\"tap\":null,\"press\":null}}"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":2}"), "invalid type: integer `2`, expected string or map");
    EXPECT_EQ(cmd("{\"type\":\"input\",\"action\":\"Press\"}"),
              "unknown variant `Press`, expected one of `press`, `release`, `tap`");
    auto created = json::read_document<Command>("{\"operation\":{\"slot\":3,\"type\":4},\"type\":\"session_slots\"}");
    ASSERT_TRUE(created) << created.error().text();
    const auto& op = std::get<2>(*created).operation;
    EXPECT_EQ(op.index(), 4u);
    EXPECT_EQ(std::get<4>(op).slot, 3u);
    EXPECT_EQ(cmd("{\"type\":\"session_slots\",\"operation\":{\"type\":8}}"),
              "invalid value: integer `8`, expected variant index 0 <= i < 8");
    EXPECT_EQ(cmd("{\"type\":\"session_slots\",\"operation\":{\"type\":\"create\",\"slot\":1,\"x\":2}}"),
              "unknown field `x`, expected `slot`");
    EXPECT_EQ(cmd("{\"type\":\"session_slots\",\"operation\":[\"create\"]}"),
              "invalid length 0, expected struct variant SlotOperation::Create with 1 element");
    EXPECT_EQ(cmd("{\"type\":\"session_slots\",\"operation\":{\"type\":\"list\",\"anything\":[1]}}"), "ok");
    EXPECT_EQ(cmd("{\"type\":\"session_slots\",\"operation\":7}"),
              "invalid type: integer `7`, expected internally tagged enum SlotOperation");
    // From the text the tag is a string only.
    EXPECT_EQ(cmd("{\"type\":0}"), "invalid type: integer `0`, expected variant identifier");
    EXPECT_EQ(cmd("[0]"), "invalid type: integer `0`, expected variant identifier");
    EXPECT_EQ(cmd("[\"ping\",1]"), "invalid length 1, expected 0 elements in sequence");
    EXPECT_EQ(cmd("{\"type\":\"ping\",\"extra\":{\"any\":1}}"), "ok");
    EXPECT_EQ(cmd("[\"console\"]"), "ok");
    EXPECT_EQ(cmd("[\"console\",\"help\",true,1]"), "invalid length 3, expected 2 elements in sequence");
    EXPECT_EQ(cmd("{\"type\":\"console\",\"line\":\"a\",\"line\":\"b\"}"), "duplicate field `line`");
    // The same rules read a typed value out of a free value.
    auto v = json::parse("{\"type\":\"console\",\"open\":true}");
    ASSERT_TRUE(v);
    auto from_value = json::read_value_as<Command>(*v);
    ASSERT_TRUE(from_value) << from_value.error().text();
    EXPECT_TRUE(std::get<3>(*from_value).open);
}

// ---------------------------------------------------------------- custom rules

// A name looked up in a table, kept as its number.
struct FunctionId {
    std::uint16_t id = 0;
};
template <>
struct json::Codec<FunctionId> {
    static constexpr std::array<std::string_view, 3> names = {"Wait", "Move", "Say"};
    template <class Src>
    static bool read(Src& s, FunctionId& out) {
        std::string text;
        if (!json::read(s, text)) return false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].size() != text.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < text.size(); ++k)
                same = same && std::tolower(static_cast<unsigned char>(text[k])) == std::tolower(static_cast<unsigned char>(names[i][k]));
            if (same) {
                out.id = static_cast<std::uint16_t>(i);
                return true;
            }
        }
        return s.fail("function " + text + " absent from the table");
    }
    static void write(json::Writer& w, const FunctionId& f) { w.string(names[f.id]); }
};
// A vector with its own expected text.
struct Vec3 {
    std::array<float, 3> v{};
};
template <>
struct json::Codec<Vec3> {
    template <class Src>
    static bool read(Src& s, Vec3& out) {
        return json::read_fixed_array(s, out.v, "a sequence of 3 f32 values");
    }
    static void write(json::Writer& w, const Vec3& x) { json::write(w, x.v); }
};
struct Custom {
    FunctionId function;
    Vec3 translation;
};
template <>
struct json::Record<Custom> {
    static constexpr std::string_view name = "Custom";
    static constexpr auto fields = std::make_tuple(field("function", &Custom::function), field("translation", &Custom::translation));
};

TEST(JsonRecord, CustomRulesPlugIn) {
    auto r = json::read_document<Custom>("{\"function\":\"mOVE\",\"translation\":[1,2,3]}");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->function.id, 1u);
    EXPECT_EQ(r->translation.v[2], 3.0f);
    EXPECT_EQ(json::to_compact(*r), "{\"function\":\"Move\",\"translation\":[1.0,2.0,3.0]}");
    EXPECT_EQ(outcome<Custom>("{\"function\":\"Jump\"}"), "function Jump absent from the table at line 1 column 18");
    EXPECT_EQ(outcome<Custom>("{\"function\":\"Say\",\"translation\":[1,2]}"),
              "invalid length 2, expected a sequence of 3 f32 values at line 1 column 36");
    EXPECT_EQ(outcome<Custom>("{\"function\":\"Say\",\"translation\":{}}"),
              "invalid type: map, expected a sequence of 3 f32 values at line 1 column 32");
}

// ---------------------------------------------------------------- value trees

TEST(JsonRecord, ValueTreesHoldWhatTheCompactTextHolds) {
    // The builder and the writer run off one declaration: the tree equals the
    // parsed text (whose objects are sorted the same way) for every rule.
    auto same = [](const auto& record) {
        const std::string text = json::to_compact(record);
        auto parsed = json::parse(text);
        ASSERT_TRUE(parsed.ok()) << text;
        EXPECT_EQ(json::to_value(record), *parsed) << text;
    };
    Scalars s;
    s.u64 = UINT64_MAX;
    s.i64 = INT64_MIN;
    s.i8 = -1;
    s.index = 12;
    s.f32 = 1.5f;
    s.flag = true;
    s.text = "a\"\\\n\xc3\xa9";
    same(s);
    same(Mixed{7, std::nullopt, -3, {"x", ""}});
    same(Mixed{0, std::uint16_t{65535}, 0, {}});
    Maps m;
    m.by_number = {{10, -1}, {2, 3}, {65535, 0}};
    m.by_name = {{"b", 1}, {"a", 2}, {"", 0}};
    m.by_index = {{json::Usize{100}, 1}, {json::Usize{9}, 2}};
    same(m);
    same(Operation{Goto{3}});
    same(Operation{Return{}});
    same(Operation{Assign{PropertyPlace{9, 2}, -5}});
    same(Operation{ScriptRv{1, 2, true}});
    same(ItemModel{NoModel{}});
    same(ItemModel{std::string("tree")});
    same(ItemModel{Box{3, 4}});
    same(std::vector<std::optional<Stage>>{Stage::Interrupt, std::nullopt});
    same(std::pair<json::Usize, std::string>{5, "five"});
    same(json::Duration{3, 500});

    // Number keys sort as texts; a tagged record's "type" falls in key order.
    EXPECT_EQ(json::to_sorted(json::to_value(m.by_number)), R"({"10":-1,"2":3,"65535":0})");
    EXPECT_EQ(json::to_compact(json::to_value(Operation{Assign{LocalPlace{1}, 2}})),
              R"({"destination":{"index":1,"type":"local"},"type":"assign","value":2})");
}

namespace {

// Hands out heap blocks and counts them; like an arena, it frees them only at
// its end (texts copied into an arena are never handed back one by one).
class CountingResource : public std::pmr::memory_resource {
public:
    std::size_t blocks = 0;
    ~CountingResource() override {
        for (const auto& [p, bytes, align] : held_) std::pmr::new_delete_resource()->deallocate(p, bytes, align);
    }

private:
    void* do_allocate(std::size_t bytes, std::size_t align) override {
        ++blocks;
        void* p = std::pmr::new_delete_resource()->allocate(bytes, align);
        held_.emplace_back(p, bytes, align);
        return p;
    }
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }

    std::vector<std::tuple<void*, std::size_t, std::size_t>> held_;
};

// Every array and member list of the tree that holds anything, and every text
// that is neither a declared name nor short enough to be held inline, lives in
// `r`; counts them (one block each).
std::size_t blocks_in(const json::Value& v, std::pmr::memory_resource* r) {
    const bool heap = r == std::pmr::get_default_resource();
    auto text = [&](json::Text::Hold hold) -> std::size_t {
        if (hold == json::Text::Hold::Static || hold == json::Text::Hold::Inline) return 0;
        EXPECT_EQ(hold, heap ? json::Text::Hold::Heap : json::Text::Hold::Arena);
        return 1;
    };
    std::size_t n = 0;
    if (v.is_string()) {
        n += text(v.string_hold());
    } else if (v.is_array() && !v.as_array().empty()) {
        EXPECT_EQ(v.as_array().get_allocator().resource(), r);
        ++n;
        for (const auto& e : v.as_array()) n += blocks_in(e, r);
    } else if (v.is_object() && !v.as_object().empty()) {
        EXPECT_EQ(v.as_object().get_allocator().resource(), r);
        ++n;
        for (const auto& m : v.as_object()) n += text(m.first.hold()) + blocks_in(m.second, r);
    }
    return n;
}

}  // namespace

// A record's tree in an arena equals its heap tree. Parts that go to the heap
// (a free value member is copied there) are noted, and the tree is then
// destroyed in full when dropped (the sanitizer build's leak checker sees to
// it). One arena serves a run of trees, each leaving it empty.
TEST(JsonRecord, ArenaTreesNoteHeapPartsAndFreeThem) {
    Maps m;
    m.by_number = {{10, -1}, {2, 3}};
    m.by_name = {{"a long key that does not fit a word", 1}};
    Holder h;
    h.free = *json::parse(R"({"long text":"a string far longer than any short-string buffer","n":[1,2,3]})");
    h.rows = {{1.5f}};
    json::TreeArena scratch(64);
    for (int round = 0; round < 3; ++round) {
        {
            json::ArenaTree tree(scratch);
            EXPECT_EQ(tree.build(m), json::to_value(m));
            EXPECT_FALSE(tree.holds_heap_parts());
            EXPECT_EQ(tree.build(h), json::to_value(h));
            EXPECT_TRUE(tree.holds_heap_parts());
            // Building again drops the tree before, heap parts and all.
            EXPECT_EQ(tree.build(m), json::to_value(m));
            EXPECT_FALSE(tree.holds_heap_parts());
        }
        json::ArenaTree tree(scratch);
        EXPECT_EQ(tree.build(h), json::to_value(h));
    }
}

TEST(JsonRecord, ValueTreesBuiltInAnArenaMatchHeapTreesAndCopiesLeaveIt) {
    Maps m;
    m.by_number = {{10, -1}, {2, 3}, {65535, 0}, {0, 7}};
    m.by_name = {{"b", 1}, {"a", 2}};
    m.by_index = {{json::Usize{100}, 1}, {json::Usize{9}, 2}};
    const std::vector<Operation> ops = {Operation{Assign{PropertyPlace{9, 2}, -5}}, Operation{Return{}},
                                        Operation{ScriptRv{1, 2, true}}};
    auto check = [](const auto& record) {
        CountingResource arena;
        const json::Value heap = json::to_value(record);
        json::Value copy;
        {
            const json::Value built = json::to_value(record, &arena);
            EXPECT_EQ(built, heap);
            // Every container and copied text came from the arena, one block each;
            // declared names (record keys, tags) took none. Besides them the arena
            // holds only the key lists that sort number-keyed maps.
            EXPECT_LE(blocks_in(built, &arena), arena.blocks);
            EXPECT_GE(blocks_in(built, &arena) + 1, arena.blocks);
            if (built.is_object()) {
                for (const auto& member : built.as_object()) {
                    EXPECT_EQ(member.first.hold(), json::Text::Hold::Static) << member.first.view();
                }
            }
            EXPECT_GT(arena.blocks, 0u);
            copy = built;
        }
        // A copy owns heap storage and outlives the arena's tree.
        EXPECT_EQ(copy, heap);
        blocks_in(copy, std::pmr::get_default_resource());
    };
    check(m);
    check(ops);
    check(json::Duration{3, 500});
    // Decimal keys in text order, the negative one first.
    std::map<std::int64_t, int> signed_keys = {{-5, 1}, {-40, 2}, {3, 3}, {25, 4}, {INT64_MIN, 5}};
    CountingResource arena;
    EXPECT_EQ(json::to_sorted(json::to_value(signed_keys, &arena)),
              R"({"-40":2,"-5":1,"-9223372036854775808":5,"25":4,"3":3})");
}
