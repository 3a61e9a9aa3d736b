#pragma once
// Dense numeric ids and readable names for the types the world stores.
#include <cstdint>
#include <string_view>

namespace kelva_engine {

using TypeIndex = std::uint32_t;

namespace detail {
TypeIndex next_type_index();

template <class T>
constexpr std::string_view raw_type_name() {
    std::string_view p = __PRETTY_FUNCTION__;
    // "... raw_type_name() [with T = ns::Type; std::string_view = ...]"
    auto start = p.find("T = ");
    if (start == std::string_view::npos) return p;
    start += 4;
    auto end = p.find_first_of(";]", start);
    return p.substr(start, end - start);
}
}  // namespace detail

// The qualified name of T as the compiler spells it ("kelva_game::Cheats").
template <class T>
constexpr std::string_view type_name() {
    return detail::raw_type_name<T>();
}

// A process-wide dense index per type, assigned on first use.
template <class T>
TypeIndex type_index() {
    static const TypeIndex index = detail::next_type_index();
    return index;
}

namespace detail {
// What a query term does with its component, for the system's access check.
enum class TermUse { Read, Write, Filter };
struct TermAccess {
    TypeIndex type;
    std::string_view name;
    TermUse use;
};
}  // namespace detail

}  // namespace kelva_engine
