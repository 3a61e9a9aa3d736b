// labels: json
// A checked field: its check runs as soon as its value is read, in either form.
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/json_record.hpp"

namespace json = kelva_base::json;

namespace {

// Only an even number makes an Even, and only through the check.
struct Even {
    int value = 0;
    bool operator==(const Even&) const = default;
};
kelva_base::Result<Even> make_even(int v) {
    if (v % 2 != 0) return kelva_base::Error("odd: " + std::to_string(v));
    return Even{v};
}

struct Pair {
    Even first;
    std::string after;
    bool operator==(const Pair&) const = default;
};

}  // namespace

template <>
struct json::Codec<Even> {
    static void write(Writer& w, const Even& v) { json::write(w, v.value); }
    static Value to_value(const Even& v) { return json::to_value(v.value); }
};

template <>
struct json::Record<Pair> {
    static constexpr std::string_view name = "Pair";
    static constexpr auto fields = std::make_tuple(json::checked<int>("first", &Pair::first, make_even),
                                                   json::field("after", &Pair::after));
};

namespace {

std::string outcome(std::string_view text) {
    auto r = json::read_document<Pair>(text);
    return r ? json::to_compact(*r) : r.error().text();
}

TEST(CheckedField, CheckRunsRightAfterTheValue) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"first":4,"after":"x"})", R"({"first":4,"after":"x"})"},
        {R"([4,"x"])", R"({"first":4,"after":"x"})"},
        // The refusal stands at the value's last byte, before any later error.
        {R"({"first":345,"after":7})", "odd: 345 at line 1 column 12"},
        {R"({"first":345})", "odd: 345 at line 1 column 12"},
        {"[\n 345]", "odd: 345 at line 2 column 4"},
        // The value's own reading comes first.
        {R"({"first":"4"})", "invalid type: string \"4\", expected i32 at line 1 column 12"},
        {R"({"after":"x"})", "missing field `first` at line 1 column 12"},
        {R"({"first":2,"first":3})", "duplicate field `first` at line 1 column 18"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(text), expected) << text;
}

}  // namespace
