// Feeds arbitrary bytes to the script program readers, from the text and from a
// parsed tree (the buffered road): no crash, every record that reads is written
// again and reads back equal, through the text and through its value tree, and
// programs and operations read the same (or fail the same) on both roads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/script/combat.hpp"
#include "assets/script/program_records.hpp"

namespace json = kelva_base::json;

namespace {

template <class T>
void check(const T& record) {
    const std::string text = json::to_compact(record);
    auto back = json::read_document<T>(text);
    if (!back || !(*back == record)) std::abort();
    if (json::to_compact(*back) != text) std::abort();
    auto from_tree = json::read_value_as<T>(json::to_value(record));
    if (!from_tree || !(*from_tree == record)) std::abort();
}

// `same_roads`: the text and the tree must agree (true where no tag is read straight
// from the text outside an operation).
template <class T>
void both_roads(std::string_view text, const json::Result<json::Value>& tree, bool same_roads = false) {
    auto r = json::read_document<T>(text);
    if (r) check(*r);
    else if (r.error().line() == 0) std::abort();  // text errors carry a position
    if (tree) {
        auto b = json::read_value_as<T>(*tree);
        if (b) check(*b);
        if (same_roads) {
            if (r.ok() != b.ok()) std::abort();
            if (r && !(*r == *b)) std::abort();
            if (!r && r.error().message() != b.error().message()) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tree = json::parse_ordered(text);
    both_roads<kelva_vrel::Program>(text, tree, true);
    both_roads<kelva_vrel::Operation>(text, tree, true);
    both_roads<kelva_vrel::Call>(text, tree);
    both_roads<kelva_vrel::Definition>(text, tree);
    both_roads<kelva_assets::script::combat::Attacks>(text, tree);
    both_roads<kelva_assets::script::combat::Weapons>(text, tree);
    return 0;
}
