// Feeds arbitrary bytes to the JSON reader: free values, skipping and typed records.
// A value that reads must write and read back to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json.hpp"
#include "base/json_record.hpp"

namespace json = kelva_base::json;
using json::field;

namespace {

struct Leaf {
    std::uint8_t a = 0;
    std::optional<std::int32_t> b;
    float c = 0;
};
struct Op1 {
    std::uint32_t target = 0;
};
struct Op2 {
    Leaf leaf;
    std::vector<std::int16_t> list;
};
using Op = std::variant<Op1, Op2, json::Unit>;
struct Tree {
    std::map<std::uint16_t, Leaf> leaves;
    std::vector<std::string> names;
    std::array<std::uint8_t, 3> rgb{};
    std::optional<Op> op;
    json::Value free;
    std::optional<std::pair<json::Usize, std::string>> pair;
    std::optional<json::Duration> span;
    std::optional<std::variant<std::int32_t, Leaf>> any;
};

}  // namespace

template <>
struct json::Record<Leaf> {
    static constexpr std::string_view name = "Leaf";
    static constexpr auto fields =
        std::make_tuple(field("a", &Leaf::a), field("b", &Leaf::b), defaulted("c", &Leaf::c, [] { return 1.0f; }));
};
template <>
struct json::Record<Op1> {
    static constexpr std::string_view name = "Op1";
    static constexpr auto fields = std::make_tuple(field("target", &Op1::target));
};
template <>
struct json::Record<Op2> {
    static constexpr std::string_view name = "Op2";
    static constexpr auto fields = std::make_tuple(field("leaf", &Op2::leaf), field("list", &Op2::list));
};
template <>
struct json::Internal<Op> {
    static constexpr std::string_view name = "Op";
    static constexpr std::array variants = {json::struct_variant("one", "One"), json::struct_variant("two", "Two"),
                                            json::unit_variant("none", "None")};
};
template <>
struct json::Untagged<std::variant<std::int32_t, Leaf>> {
    static constexpr std::string_view name = "Any";
};
template <>
struct json::Record<Tree> {
    static constexpr std::string_view name = "Tree";
    static constexpr auto fields = std::make_tuple(
        field("leaves", &Tree::leaves), field("names", &Tree::names), field("rgb", &Tree::rgb), field("op", &Tree::op),
        defaulted("free", &Tree::free, [] { return json::Value(); }), field("pair", &Tree::pair),
        field("span", &Tree::span), field("any", &Tree::any));
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto v = json::parse(text);
    if (v) {
        std::string once = json::to_compact(*v);
        auto again = json::parse(once);
        if (!again || !(*again == *v)) std::abort();
        if (json::to_compact(*again) != once) std::abort();
        auto pretty = json::parse(json::to_pretty(*v));
        if (!pretty || !(*pretty == *v)) std::abort();
    } else if (v.error().line() == 0) {
        std::abort();  // every reading error carries a position
    }

    json::Reader skip(text);
    bool skipped = skip.skip_value() && skip.finish();
    // Skipping accepts exactly what reading accepts, apart from the nesting limit.
    if (skipped != static_cast<bool>(v) && v.error().message() != "recursion limit exceeded") std::abort();

    auto tree = json::read_document<Tree>(text);
    if (tree) {
        json::Writer w;
        w.set_strict_floats(true);
        json::write(w, *tree);
        // A float beyond single precision reads as infinity, which is written as
        // null and refused on reading: only finite records must come back.
        if (!w.refused().empty()) return 0;
        std::string written = w.take();
        auto back = json::read_document<Tree>(written);
        if (!back) std::abort();
        if (json::to_compact(*back) != written) std::abort();
    }
    return 0;
}
