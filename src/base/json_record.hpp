#pragma once
// Typed JSON: records declared once, read in object or array form, written compact.
//
// Declaring a record:
//     struct Clock { std::uint32_t rate; std::optional<std::string> name; float scale; };
//     template <> struct kelva_base::json::Record<Clock> {
//         static constexpr std::string_view name = "Clock";
//         static constexpr auto fields = std::make_tuple(
//             field("rate", &Clock::rate),                       // required
//             field("name", &Clock::name),                       // std::optional: absent or null = none
//             // omitted_when_absent("note", &Clock::note),       // optional, left out when none
//             defaulted("scale", &Clock::scale, [] { return 1.0f; }));
//         // static constexpr bool deny_unknown = true;        // refuse unknown keys
//     };
//     auto clock = read_document<Clock>(bytes);   // Result<Clock>, errors "... at line L column C"
//     std::string text = to_compact(*clock);      // {"rate":..,"name":null,"scale":1.0}
//
// Values: bool, integers ("u8".."i64"), float ("f32"), double, std::string,
// Usize ("usize"), std::optional, std::vector, std::array (fixed length),
// std::pair/std::tuple ("a tuple of size N"), std::map (integer keys are quoted
// decimals; a repeated key keeps the last value), Value (free tree, sorted),
// Unit, Duration, enum classes with Enum<E>, and std::variant with External<V>
// (externally tagged), Internal<V> (tag "type", members buffered first) or
// Untagged<V>. A Codec<T> specialization replaces the built-in rule for T.
// to_value(record) builds the same content as a free value, objects sorted by key.
//
// An Internal<V> may list each variant's fields itself (`fields`: one tuple per
// variant, empty for unit variants); V is then a std::variant or a plain struct
// whose kind is given by `index(v)` / `select(v, i)`. `string_tag_only = true`
// refuses a variant position as the tag even inside a buffered copy.
// field_as<W>(key, &C::member) reads and writes a member as W (e.g. an 8-bit
// index kept in a 16-bit member). checked<S>(key, &C::member, fn) reads an S and
// makes the member with fn, whose refusal ends the read with a position.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory_resource>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"

namespace kelva_base::json {

// ---------------------------------------------------------------- declarations

template <class T>
struct Record;  // fields of a record type
template <class E>
struct Enum;  // names of a unit enum (enum class with values 0..N-1)
template <class V>
struct External;  // externally tagged std::variant
template <class V>
struct Internal;  // std::variant tagged by a "type" member
template <class V>
struct Untagged;  // std::variant tried alternative by alternative
template <class T>
struct Codec;  // custom rule for one type: template <class Src> static bool read(Src&, T&); static void write(Writer&, const T&)

// An unsigned index: u64 range, named "usize" in errors.
struct Usize {
    std::uint64_t value = 0;
    Usize() = default;
    Usize(std::uint64_t v) : value(v) {}
    operator std::uint64_t() const { return value; }
    bool operator==(const Usize&) const = default;
    auto operator<=>(const Usize&) const = default;
};

// The JSON null read as a value ("unit").
struct Unit {
    bool operator==(const Unit&) const = default;
};

// A time span: {"secs":S,"nanos":N}; unknown members refused; nanos carry into secs.
struct Duration {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;
    bool operator==(const Duration&) const = default;
};

enum class Presence : std::uint8_t { Required, Optional, Defaulted };

// W is the type the field has in the document when it differs from the member's
// (a narrower integer range, e.g. an 8-bit index kept in a 16-bit member).
template <class C, class M, class D, class W = M, class K = std::nullptr_t>
struct FieldDesc {
    using wire = W;
    using checker = K;
    std::string_view key;
    M C::*member;
    D make_default;
    Presence presence;
    bool omit_when_absent = false;  // written only when the optional holds a value
    K check{};
};

// The check of a checked field: reads an S, hands it to fn, which returns the
// member's value or the error that ends the read.
template <class S, class Fn>
struct FieldCheck {
    using source = S;
    Fn fn;
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class C, class M>
constexpr auto field(std::string_view key, M C::*member) {
    return FieldDesc<C, M, std::nullptr_t>{key, member, nullptr, is_optional_v<M> ? Presence::Optional : Presence::Required};
}

// A field read and written as W (checked against W's range and named by it in errors).
template <class W, class C, class M>
constexpr auto field_as(std::string_view key, M C::*member) {
    return FieldDesc<C, M, std::nullptr_t, W>{key, member, nullptr, Presence::Required};
}

// An optional field left out of the written object when it holds no value
// (read like any optional field: absent or null = none).
template <class C, class M>
constexpr auto omitted_when_absent(std::string_view key, M C::*member) {
    static_assert(is_optional_v<M>, "only an optional member can be left out");
    return FieldDesc<C, M, std::nullptr_t>{key, member, nullptr, Presence::Optional, true};
}

// A required field read as S and checked at once: check(S&&) gives the member's
// value or an error whose message fails the read at the value's last byte.
// The member is written as it stands.
template <class S, class C, class M, class Fn>
constexpr auto checked(std::string_view key, M C::*member, Fn check) {
    return FieldDesc<C, M, std::nullptr_t, M, FieldCheck<S, Fn>>{
        .key = key, .member = member, .make_default = nullptr, .presence = Presence::Required, .check = {check}};
}

// A field that takes make_default() when absent (object form) or cut off (array form).
template <class C, class M, class D>
constexpr auto defaulted(std::string_view key, M C::*member, D make_default) {
    return FieldDesc<C, M, D>{key, member, make_default, Presence::Defaulted};
}

// Variant descriptors for External<V>/Internal<V>: one per alternative, in order.
enum class VariantKind : std::uint8_t { Unit, Newtype, Struct };
struct VariantDesc {
    std::string_view wire;      // the name in the document
    std::string_view declared;  // the name in error texts ("struct variant Enum::Declared")
    VariantKind kind;
};
constexpr VariantDesc unit_variant(std::string_view wire, std::string_view declared = {}) {
    return {wire, declared.empty() ? wire : declared, VariantKind::Unit};
}
constexpr VariantDesc newtype_variant(std::string_view wire, std::string_view declared = {}) {
    return {wire, declared.empty() ? wire : declared, VariantKind::Newtype};
}
constexpr VariantDesc struct_variant(std::string_view wire, std::string_view declared = {}) {
    return {wire, declared.empty() ? wire : declared, VariantKind::Struct};
}

// ---------------------------------------------------------------- texts

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(const std::string_view* names, std::size_t count);
std::string unknown_variant_message(std::string_view found, const std::string_view* names, std::size_t count);
std::string unknown_field_message(std::string_view found, const std::string_view* names, std::size_t count);
// "1 element in sequence", "N elements in sequence".
std::string in_sequence(std::size_t count);
std::string describe_value(const Value& v);

// Names a record in errors: "struct Name" or "struct variant Enum::Name".
struct Label {
    std::string_view enum_name;
    std::string_view name;
    std::string kind_text() const;
    std::string length_text(std::size_t fields) const;
};

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object, Other };
static_assert(static_cast<int>(Kind::Object) == static_cast<int>(Value::Kind::Object) &&
              static_cast<int>(Kind::Null) == static_cast<int>(Value::Kind::Null));

// ---------------------------------------------------------------- sources

// The kind of value a byte starts.
inline constexpr auto kKinds = [] {
    std::array<Kind, 256> t{};
    for (auto& k : t) k = Kind::Other;
    t['n'] = Kind::Null;
    t['t'] = t['f'] = Kind::Bool;
    t['"'] = Kind::String;
    t['['] = Kind::Array;
    t['{'] = Kind::Object;
    t['-'] = Kind::Number;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = Kind::Number;
    return t;
}();

// The document text, read forward.
class Stream {
public:
    static constexpr bool buffered = false;
    struct Iter {
        bool first = true;
    };

    explicit Stream(Reader& r) : r_(r) {}
    Reader& reader() { return r_; }

    bool peek_kind(Kind& k) {
        int c;
        if (!r_.peek_value(c)) return false;
        k = kKinds[c];
        return true;
    }
    bool read_null() { return r_.parse_null(); }
    bool read_bool(bool& b) {
        b = r_.peek() == 't';
        r_.advance();
        return r_.parse_ident(b ? "rue" : "alse");
    }
    bool read_number(Number& n) { return r_.parse_number(n); }
    bool read_string(std::string_view& s) { return r_.parse_string(s); }
    bool invalid_type(std::string_view expected) { return r_.fail_invalid_type(expected); }
    bool fail(std::string message) { return r_.fail_here(std::move(message)); }

    bool begin_array(Iter&) { return r_.enter(); }
    bool next_element(Iter& it, bool& has) { return r_.next_element(it.first, has); }
    bool end_array(Iter&) { return r_.end_array(); }
    bool begin_object(Iter&) { return r_.enter(); }
    bool next_key(Iter& it, bool& has, std::string_view& key) { return r_.next_key(it.first, has, key); }
    bool member_value(Iter&) { return r_.colon(); }
    bool skip_member(Iter&) { return r_.colon() && r_.skip_value(); }
    bool end_object(Iter&) { return r_.end_object(); }
    // Integer map key read in place: digits right after the quote, quote right after them.
    template <class K>
    bool next_int_key(Iter& it, bool& has, Number& key, std::string_view expected);

    Error error() const { return r_.error(); }

private:
    Reader& r_;
};

// A buffered copy: reads typed values out of a Value tree. Errors carry no
// position; the stream that buffered the value attaches its own.
class Buffered {
public:
    static constexpr bool buffered = true;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The current value, or a view of an object without one member / an array tail.
    struct Node {
        const Value* value = nullptr;
        const Value::Member* members = nullptr;
        const Value* elements = nullptr;
        std::size_t count = 0;
        std::size_t skip = npos;
        bool is_object_view = false;
    };
    struct Iter {
        const Value::Member* members = nullptr;
        const Value* elements = nullptr;
        std::size_t count = 0;
        std::size_t next = 0;
        std::size_t skip = npos;
        std::size_t current = 0;
    };

    explicit Buffered(const Value& v) { node_.value = &v; }
    explicit Buffered(Node n) : node_(n) {}
    const Node& node() const { return node_; }
    void set_node(Node n) { node_ = n; }

    bool peek_kind(Kind& k) const {
        if (!node_.value) {
            k = node_.is_object_view ? Kind::Object : Kind::Array;
            return true;
        }
        // The two kind lists share their order.
        k = static_cast<Kind>(node_.value->kind());
        return true;
    }
    bool read_null() { return true; }
    bool read_bool(bool& b) { b = node_.value->as_bool(); return true; }
    bool read_number(Number& n) { n = node_.value->as_number(); return true; }
    bool read_string(std::string_view& s) { s = node_.value->as_string(); return true; }
    bool invalid_type(std::string_view expected);
    bool fail(std::string message) {
        if (!failed_) {
            failed_ = true;
            message_ = std::move(message);
        }
        return false;
    }

    bool begin_array(Iter& it) {
        if (node_.value) {
            const auto& items = node_.value->as_array();
            it.elements = items.data();
            it.count = items.size();
        } else {
            it.elements = node_.elements;
            it.count = node_.count;
        }
        it.next = 0;
        return true;
    }
    bool next_element(Iter& it, bool& has) {
        has = it.next < it.count;
        if (has) node_ = Node{&it.elements[it.next++]};
        return true;
    }
    bool end_array(Iter& it);
    bool begin_object(Iter& it) {
        if (node_.value) {
            const auto& members = node_.value->as_object();
            it.members = members.data();
            it.count = members.size();
            it.skip = npos;
        } else {
            it.members = node_.members;
            it.count = node_.count;
            it.skip = node_.skip;
        }
        it.next = 0;
        return true;
    }
    bool next_key(Iter& it, bool& has, std::string_view& key) {
        if (it.next == it.skip) ++it.next;
        has = it.next < it.count;
        if (has) {
            it.current = it.next++;
            key = it.members[it.current].first;
        }
        return true;
    }
    bool member_value(Iter& it) {
        node_ = Node{&it.members[it.current].second};
        return true;
    }
    bool skip_member(Iter&) { return true; }
    bool end_object(Iter&) { return true; }
    template <class K>
    bool next_int_key(Iter& it, bool& has, Number& key, std::string_view expected);

    bool failed() const { return failed_; }
    Error error() const { return Error(message_, 0, 0); }
    void clear_error() {
        failed_ = false;
        message_.clear();
    }

private:
    Node node_;
    bool failed_ = false;
    std::string message_;
};

// ---------------------------------------------------------------- reading

template <class Src, class T>
bool read(Src& s, T& out);

namespace detail {

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct is_tuple_like : std::false_type {};
template <class A, class B>
struct is_tuple_like<std::pair<A, B>> : std::true_type {};
template <class... A>
struct is_tuple_like<std::tuple<A...>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... A>
struct is_variant<std::variant<A...>> : std::true_type {};

template <class T>
concept HasCodec = requires { &Codec<T>::write; };
template <class T>
concept HasRecord = requires { Record<T>::fields; Record<T>::name; };
template <class T>
concept HasEnum = std::is_enum_v<T> && requires { Enum<T>::names; };
template <class T>
concept HasExternal = requires { External<T>::variants; };
template <class T>
concept HasInternal = requires { Internal<T>::variants; };
template <class T>
concept HasUntagged = requires { Untagged<T>::name; };
// An Internal<V> declaration that lists each variant's fields itself: then V may
// also be a plain struct whose `kind` member selects the variant (index/select).
template <class T>
concept HasVariantFields = requires { Internal<T>::fields; };
template <class T>
concept KindStruct = HasVariantFields<T> && requires(const T& v, T& m) {
    Internal<T>::index(v);
    Internal<T>::select(m, std::size_t{});
};
// An Internal<V> whose tag must be a string even inside a buffered copy.
template <class T>
concept StringTagOnly = requires { requires Internal<T>::string_tag_only; };

template <class I>
constexpr std::string_view int_name() {
    if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else static_assert(sizeof(I) == 0, "integer type without a JSON name");
}

std::string invalid_type_message(std::string_view found, std::string_view expected);
std::string invalid_value_message(std::string_view found, std::string_view expected);
std::string invalid_length_message(std::uint64_t count, std::string_view expected);
std::string fixed_text(std::size_t n);  // "an array of length N"
std::string tuple_text(std::size_t n);  // "a tuple of size N"

// 0: fits; 1: floating (type error); 2: out of range (value error).
template <class I>
int to_integer(const Number& n, I& out) {
    using L = std::numeric_limits<I>;
    if (n.kind == Number::Kind::F64) return 1;
    if (n.kind == Number::Kind::U64) {
        if (n.u > static_cast<std::uint64_t>(L::max())) return 2;
        out = static_cast<I>(n.u);
        return 0;
    }
    if constexpr (std::is_unsigned_v<I>) {
        return 2;
    } else {
        if (n.i < static_cast<std::int64_t>(L::min())) return 2;
        out = static_cast<I>(n.i);
        return 0;
    }
}

// Reads an integer of type I with the given expected text.
template <class Src, class I>
bool read_integer(Src& s, I& out, std::string_view expected) {
    if constexpr (!Src::buffered) {
        Reader& r = s.reader();
        int c = r.peek();
        std::uint64_t v;
        if (c >= '0' && c <= '9' && r.fast_u64(v)) {
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
                out = static_cast<I>(v);
                return true;
            }
            return s.fail(invalid_value_message(describe_number(Number::from_u64(v)), expected));
        }
    }
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if (k != Kind::Number) return s.invalid_type(expected);
    Number n;
    if (!s.read_number(n)) return false;
    switch (to_integer(n, out)) {
        case 0: return true;
        case 1: return s.fail(invalid_type_message(describe_number(n), expected));
        default: return s.fail(invalid_value_message(describe_number(n), expected));
    }
}

template <class Src, class F>
bool read_float(Src& s, F& out, std::string_view expected) {
    if constexpr (!Src::buffered) {
        Reader& r = s.reader();
        int c = r.peek();
        double d;
        if ((c == '-' || (c >= '0' && c <= '9')) && r.fast_double(d)) {
            out = static_cast<F>(d);
            return true;
        }
    }
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if (k != Kind::Number) return s.invalid_type(expected);
    Number n;
    if (!s.read_number(n)) return false;
    // Integers round once, straight to the field's precision (not through double).
    switch (n.kind) {
        case Number::Kind::U64: out = static_cast<F>(n.u); break;
        case Number::Kind::I64: out = static_cast<F>(n.i); break;
        case Number::Kind::F64: out = static_cast<F>(n.f); break;
    }
    return true;
}

template <class Src, class T, std::size_t N>
bool read_fixed(Src& s, T* items, std::string_view expected) {
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if (k != Kind::Array) return s.invalid_type(expected);
    typename Src::Iter it;
    if (!s.begin_array(it)) return false;
    for (std::size_t i = 0; i < N; ++i) {
        bool has = false;
        if (!s.next_element(it, has)) return false;
        if (!has) return s.fail(invalid_length_message(i, expected));
        if (!read(s, items[i])) return false;
    }
    return s.end_array(it);
}

template <class Src, class Tuple, std::size_t... I>
bool read_tuple(Src& s, Tuple& t, std::index_sequence<I...>) {
    constexpr std::size_t N = sizeof...(I);
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if (k != Kind::Array) return s.invalid_type(tuple_text(N));
    typename Src::Iter it;
    if (!s.begin_array(it)) return false;
    bool ok = true;
    std::size_t index = 0;
    auto one = [&](auto& item) {
        if (!ok) return;
        bool has = false;
        if (!s.next_element(it, has)) {
            ok = false;
            return;
        }
        if (!has) {
            ok = s.fail(invalid_length_message(index, tuple_text(N)));
            return;
        }
        ok = read(s, item);
        ++index;
    };
    (one(std::get<I>(t)), ...);
    return ok && s.end_array(it);
}

template <class Src, class T>
bool read_optional(Src& s, std::optional<T>& out) {
    Kind k = Kind::Other;
    if constexpr (Src::buffered) {
        s.peek_kind(k);
        if (k == Kind::Null) {
            out.reset();
            return true;
        }
    } else {
        // EOF here is the inner reader's to report.
        if (s.reader().peek() == 'n') {
            out.reset();
            return s.read_null();
        }
    }
    out.emplace();
    return read(s, *out);
}

template <class Src, class T, class A>
bool read_vector(Src& s, std::vector<T, A>& out) {
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if (k != Kind::Array) return s.invalid_type("a sequence");
    typename Src::Iter it;
    if (!s.begin_array(it)) return false;
    out.clear();
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        // Numbers gather in a per-thread buffer first, so the list is allocated once.
        thread_local std::vector<T> gather;
        const std::size_t base = gather.size();
        bool ok = true;
        for (;;) {
            bool has = false;
            if (!s.next_element(it, has)) {
                ok = false;
                break;
            }
            if (!has) break;
            gather.emplace_back();
            if (!read(s, gather.back())) {
                ok = false;
                break;
            }
        }
        if (ok) out.assign(gather.begin() + static_cast<std::ptrdiff_t>(base), gather.end());
        gather.resize(base);
        if (gather.capacity() > (std::size_t{1} << 20) && base == 0) gather = std::vector<T>();
        return ok && s.end_array(it);
    } else {
        // A buffered array knows its length: one allocation for the list.
        if constexpr (Src::buffered) out.reserve(it.count);
        for (;;) {
            bool has = false;
            if (!s.next_element(it, has)) return false;
            if (!has) break;
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;  // std::vector<bool> has no element references
                if (!read(s, b)) return false;
                out.push_back(b);
            } else {
                out.emplace_back();
                if (!read(s, out.back())) return false;
            }
        }
        return s.end_array(it);
    }
}

template <class K>
constexpr bool is_int_key_v = std::is_integral_v<K> && !std::is_same_v<K, bool>;

// A buffered map that failed: reads its keys and entries again in the tree's
// order, as the text reader would, so that the error names the same entry.
template <class I, class V, class Src>
bool first_failing_entry(Src& s, typename Src::Iter it, std::string_view expected) {
    for (;;) {
        bool has = false;
        Number n;
        if (!s.template next_int_key<I>(it, has, n, expected)) return false;
        if (!has) break;
        V scratch{};
        if (!s.member_value(it) || !read(s, scratch)) return false;
    }
    return s.fail("map entry failed on a second reading");
}

template <class Src, class K, class V, class C, class A>
bool read_map(Src& s, std::map<K, V, C, A>& out) {
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if (k != Kind::Object) return s.invalid_type("a map");
    typename Src::Iter it;
    if (!s.begin_object(it)) return false;
    out.clear();
    if constexpr (is_int_key_v<K> || std::is_same_v<K, Usize>) {
        using I = std::conditional_t<std::is_same_v<K, Usize>, std::uint64_t, K>;
        constexpr std::string_view expected = std::is_same_v<K, Usize> ? std::string_view("usize") : int_name<I>();
        const auto less = out.key_comp();
        if constexpr (Src::buffered) {
            // A tree holds number keys in text order ("10" before "2"). The keys are
            // read first; the entries then enter the map in key order, each read in
            // its place with no search. Of a repeated key the last entry wins.
            // A program's few hundred steps fit the stack buffer (a large heap
            // request per map would also make the allocator sweep its small blocks).
            std::array<std::byte, 8192> stack;
            std::pmr::monotonic_buffer_resource local(stack.data(), stack.size());
            std::pmr::vector<std::pair<K, std::uint32_t>> order(&local);
            order.reserve(it.count);
            const typename Src::Iter start = it;
            for (;;) {
                bool has = false;
                Number n;
                if (!s.template next_int_key<I>(it, has, n, expected)) {
                    s.clear_error();
                    return first_failing_entry<I, V>(s, start, expected);
                }
                if (!has) break;
                I raw{};
                to_integer(n, raw);
                order.emplace_back(K(raw), static_cast<std::uint32_t>(it.current));
            }
            auto before = [&](const auto& a, const auto& b) {
                return less(a.first, b.first) || (!less(b.first, a.first) && a.second < b.second);
            };
            bool sorted = false;
            if constexpr (std::is_unsigned_v<I> && std::is_same_v<C, std::less<K>>) {
                // Keys in text order are in number order within each length: a
                // stable pass by digit count sorts them, unless the tree was not
                // in text order (then the check below fails and a sort follows).
                std::size_t counts[21] = {};
                auto digits = [](I k) {
                    std::size_t d = 1;
                    for (; k >= 10; k /= 10) ++d;
                    return d;
                };
                for (const auto& e : order) ++counts[digits(static_cast<I>(e.first))];
                std::size_t start_at[21];
                for (std::size_t d = 0, at = 0; d < 21; ++d) {
                    start_at[d] = at;
                    at += counts[d];
                }
                std::pmr::vector<std::pair<K, std::uint32_t>> by_length(order.size(), &local);
                for (const auto& e : order) by_length[start_at[digits(static_cast<I>(e.first))]++] = e;
                order.swap(by_length);
                sorted = std::is_sorted(order.begin(), order.end(), before);
            }
            if (!sorted) std::sort(order.begin(), order.end(), before);
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (i + 1 < order.size() && !less(order[i].first, order[i + 1].first)) continue;
                typename Src::Iter at = start;
                at.current = order[i].second;
                if (!s.member_value(at) || !read(s, out.emplace_hint(out.end(), std::move(order[i].first), V{})->second)) {
                    s.clear_error();
                    return first_failing_entry<I, V>(s, start, expected);
                }
            }
            return s.end_object(it);
        }
        for (;;) {
            bool has = false;
            Number n;
            if (!s.template next_int_key<I>(it, has, n, expected)) return false;
            if (!has) break;
            I raw{};
            to_integer(n, raw);
            K key(raw);
            if (!s.member_value(it)) return false;
            if (out.empty() || less(std::prev(out.end())->first, key)) {
                // Written maps list their keys in order: the end is then the place.
                if (!read(s, out.emplace_hint(out.end(), std::move(key), V{})->second)) return false;
            } else {
                // Read in place; a repeated key starts over, so the last one wins.
                auto [at, fresh] = out.try_emplace(std::move(key));
                if (!fresh) at->second = V{};
                if (!read(s, at->second)) return false;
            }
        }
        return s.end_object(it);
    } else {
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!s.next_key(it, has, key)) return false;
            if (!has) break;
            auto [at, fresh] = out.try_emplace(std::string(key));
            if (!fresh) at->second = V{};
            if (!s.member_value(it)) return false;
            if (!read(s, at->second)) return false;
        }
        return s.end_object(it);
    }
}

// ---- records
//
// A record is read through a declaration D holding `fields` (and optionally
// `deny_unknown`): Record<T> for plain records, the per-variant field list of an
// Internal<V> declaration for struct variants.

template <class D>
struct RecordInfo {
    static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(D::fields)>>;
    static constexpr std::array<std::string_view, N> keys =
        std::apply([](const auto&... f) { return std::array<std::string_view, N>{f.key...}; }, D::fields);
    static constexpr bool deny_unknown = requires { requires D::deny_unknown; };
    // Where each key's successor stands when the keys are in byte order (a value
    // tree), and the first key in that order (at N); N past the last.
    static constexpr std::array<std::size_t, N + 1> next_in_byte_order = [] {
        std::array<std::size_t, N + 1> next{};
        std::size_t prev = N;
        for (std::size_t done = 0; done < N; ++done) {
            std::size_t best = N;
            for (std::size_t i = 0; i < N; ++i) {
                const bool after_prev = prev == N || keys[prev] < keys[i];
                if (after_prev && (best == N || keys[i] < keys[best])) best = i;
            }
            next[prev] = best;
            prev = best;
        }
        next[prev] = N;
        return next;
    }();
};

template <class Src, class D, class T, std::size_t I>
bool read_field(Src& s, T& out) {
    constexpr const auto& f = std::get<I>(D::fields);
    using F = std::remove_cvref_t<decltype(f)>;
    using M = std::remove_cvref_t<decltype(out.*(f.member))>;
    if constexpr (!std::is_same_v<typename F::checker, std::nullptr_t>) {
        typename F::checker::source source{};
        if (!read(s, source)) return false;
        auto value = f.check.fn(std::move(source));
        if (!value) return s.fail(value.error().message());
        out.*(f.member) = std::move(value).value();
        return true;
    } else if constexpr (std::is_same_v<typename F::wire, M>) {
        return read(s, out.*(f.member));
    } else {
        typename F::wire w{};
        if (!read(s, w)) return false;
        out.*(f.member) = static_cast<M>(w);
        return true;
    }
}

template <class Src, class D, class T, std::size_t... I>
constexpr auto field_readers(std::index_sequence<I...>) {
    return std::array<bool (*)(Src&, T&), sizeof...(I)>{&read_field<Src, D, T, I>...};
}

// Equality of two short texts (keys, tags) without a library call per pair:
// up to 16 bytes as two overlapping word loads of each side.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    // A tree's keys and tags view the declared names themselves.
    if (x == y) return true;
    if (n >= 8) {
        if (n > 16) return std::memcmp(x, y, n) == 0;
        std::uint64_t x0, x1, y0, y1;
        std::memcpy(&x0, x, 8);
        std::memcpy(&y0, y, 8);
        std::memcpy(&x1, x + n - 8, 8);
        std::memcpy(&y1, y + n - 8, 8);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (n >= 4) {
        std::uint32_t x0, x1, y0, y1;
        std::memcpy(&x0, x, 4);
        std::memcpy(&y0, y, 4);
        std::memcpy(&x1, x + n - 4, 4);
        std::memcpy(&y1, y + n - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// `hint` is the next field in declared order (as written texts list them),
// `sorted_hint` the next in byte order (as trees list them); trees try it first.
template <class D, bool sorted_first = false>
[[gnu::always_inline]] inline std::size_t match_key(std::string_view key, std::size_t hint, std::size_t sorted_hint) {
    constexpr auto& keys = RecordInfo<D>::keys;
    constexpr std::size_t N = RecordInfo<D>::N;
    if constexpr (sorted_first) {
        if (sorted_hint < N && same_text(keys[sorted_hint], key)) return sorted_hint;
        if (hint < N && same_text(keys[hint], key)) return hint;
    } else {
        if (hint < N && same_text(keys[hint], key)) return hint;
        if (sorted_hint < N && same_text(keys[sorted_hint], key)) return sorted_hint;
    }
    for (std::size_t i = 0; i < N; ++i)
        if (same_text(keys[i], key)) return i;
    return N;
}

// Completes a field that the object did not hold.
template <class Src, class D, class T, std::size_t I>
bool complete_field(Src& s, T& out) {
    constexpr const auto& f = std::get<I>(D::fields);
    if constexpr (f.presence == Presence::Defaulted) {
        out.*(f.member) = f.make_default();
        return true;
    } else if constexpr (f.presence == Presence::Optional) {
        (out.*(f.member)).reset();
        return true;
    } else {
        return s.fail("missing field `" + std::string(f.key) + "`");
    }
}

template <class Src, class D, class T, std::size_t... I>
bool complete_fields(Src& s, T& out, const bool* seen, std::index_sequence<I...>) {
    return ((seen[I] || complete_field<Src, D, T, I>(s, out)) && ...);
}

// A field whose array element is missing: its default, or the length error.
template <class Src, class D, class T, std::size_t I>
bool cut_field(Src& s, T& out, const Label& label) {
    constexpr const auto& f = std::get<I>(D::fields);
    if constexpr (f.presence == Presence::Defaulted) {
        out.*(f.member) = f.make_default();
        return true;
    } else {
        return s.fail(invalid_length_message(I, label.length_text(RecordInfo<D>::N)));
    }
}

template <class Src, class D, class T, std::size_t... I>
bool read_record_array(Src& s, T& out, typename Src::Iter& it, const Label& label, std::index_sequence<I...>) {
    bool ended = false;
    auto one = [&](auto index) -> bool {
        constexpr std::size_t J = decltype(index)::value;
        if (!ended) {
            bool has = false;
            if (!s.next_element(it, has)) return false;
            if (has) return read_field<Src, D, T, J>(s, out);
            ended = true;
        }
        return cut_field<Src, D, T, J>(s, out, label);
    };
    return (one(std::integral_constant<std::size_t, I>{}) && ...);
}

// Reads the members of a record; the object is open (after '{').
// `refused` names a key that fails the read (a tag that must not repeat).
template <class Src, class D, class T>
bool read_record_members(Src& s, T& out, typename Src::Iter& it, std::string_view refused = {}) {
    constexpr std::size_t N = RecordInfo<D>::N;
    static constexpr auto readers = field_readers<Src, D, T>(std::make_index_sequence<N>{});
    bool seen[N > 0 ? N : 1] = {};
    // Members come in declared order (written text) or in byte order (trees).
    std::size_t hint = 0;
    std::size_t sorted_hint = RecordInfo<D>::next_in_byte_order[N];
    for (;;) {
        bool has = false;
        std::string_view key;
        if (!s.next_key(it, has, key)) return false;
        if (!has) break;
        std::size_t idx = match_key<D, Src::buffered>(key, hint, sorted_hint);
        if (!refused.empty() && key == refused) return s.fail("duplicate field `" + std::string(refused) + "`");
        if (idx == N) {
            if constexpr (RecordInfo<D>::deny_unknown) {
                return s.fail(unknown_field_message(key, RecordInfo<D>::keys.data(), N));
            }
            if (!s.skip_member(it)) return false;
            continue;
        }
        if (seen[idx]) return s.fail("duplicate field `" + std::string(RecordInfo<D>::keys[idx]) + "`");
        seen[idx] = true;
        hint = idx + 1;
        sorted_hint = RecordInfo<D>::next_in_byte_order[idx];
        if (!s.member_value(it)) return false;
        if (!readers[idx](s, out)) return false;
    }
    return complete_fields<Src, D, T>(s, out, seen, std::make_index_sequence<N>{});
}

template <class Src, class T, class D = Record<T>>
bool read_record(Src& s, T& out, const Label& label) {
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    typename Src::Iter it;
    if (k == Kind::Object) {
        if (!s.begin_object(it)) return false;
        if (!read_record_members<Src, D, T>(s, out, it)) return false;
        return s.end_object(it);
    }
    if (k == Kind::Array) {
        if (!s.begin_array(it)) return false;
        if (!read_record_array<Src, D, T>(s, out, it, label, std::make_index_sequence<RecordInfo<D>::N>{})) return false;
        return s.end_array(it);
    }
    return s.invalid_type(label.kind_text());
}

// ---- enums

template <class V>
constexpr auto variant_descs() {
    if constexpr (HasExternal<V>) return External<V>::variants;
    else return Internal<V>::variants;
}

template <class V>
constexpr std::string_view enum_name() {
    if constexpr (HasExternal<V>) return External<V>::name;
    else if constexpr (HasInternal<V>) return Internal<V>::name;
    else return Untagged<V>::name;
}

template <class V>
struct VariantInfo {
    static constexpr auto descs = variant_descs<V>();
    static constexpr std::size_t N = descs.size();
    static constexpr std::array<std::string_view, N> wire = [] {
        std::array<std::string_view, N> a{};
        for (std::size_t i = 0; i < N; ++i) a[i] = descs[i].wire;
        return a;
    }();
};

inline std::size_t find_name(std::string_view name, const std::string_view* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (same_text(names[i], name)) return i;
    return count;
}

// The unit value: null (from a buffered copy also an empty object).
template <class Src>
bool read_unit(Src& s) {
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if (k == Kind::Null) return s.read_null();
    if constexpr (Src::buffered) {
        const Value* v = s.node().value;
        if (v && v->is_object() && v->as_object().empty()) return true;
    }
    return s.invalid_type("unit");
}

// Externally tagged: "Name", or {"Name": data}. `data(index, present)` reads or refuses the payload.
template <class Src, class F>
bool read_external_frame(Src& s, const std::string_view* names, std::size_t count, F&& data) {
    if constexpr (!Src::buffered) {
        Reader& r = s.reader();
        int c;
        if (!r.peek_value(c)) return false;
        if (c == '"') {
            std::string_view name;
            if (!r.parse_string(name)) return false;
            std::size_t idx = find_name(name, names, count);
            if (idx == count) return r.fail_here(unknown_variant_message(name, names, count));
            return data(idx, false);
        }
        if (c != '{') return r.fail_peek("expected value");
        if (!r.enter()) return false;
        c = r.peek();
        // The key names the variant: read as a value, so anything else is a type error.
        if (c == '}') return r.fail_peek("expected value");
        if (c < 0) return r.fail_peek("EOF while parsing a value");
        if (c != '"') return r.fail_invalid_type("variant identifier");
        std::string_view name;
        if (!r.parse_string(name)) return false;
        std::size_t idx = find_name(name, names, count);
        if (idx == count) return r.fail_here(unknown_variant_message(name, names, count));
        if (!r.colon() || !data(idx, true)) return false;
        r.leave();
        c = r.peek();
        if (c == '}') {
            r.advance();
            return true;
        }
        if (c < 0) return r.fail_peek("EOF while parsing an object");
        return r.fail_peek("expected value");
    } else {
        const Value* v = s.node().value;
        Kind k = Kind::Other;
        s.peek_kind(k);
        if (k == Kind::String) {
            std::string_view name = v->as_string();
            std::size_t idx = find_name(name, names, count);
            if (idx == count) return s.fail(unknown_variant_message(name, names, count));
            return data(idx, false);
        }
        if (k == Kind::Object && v) {
            const auto& members = v->as_object();
            if (members.size() != 1) return s.fail(invalid_value_message("map", "map with a single key"));
            std::size_t idx = find_name(members[0].first, names, count);
            if (idx == count) return s.fail(unknown_variant_message(members[0].first, names, count));
            s.set_node(Buffered::Node{&members[0].second});
            return data(idx, true);
        }
        return s.invalid_type("string or map");
    }
}

template <class Src, class E>
bool read_unit_enum(Src& s, E& out) {
    constexpr auto& names = Enum<E>::names;
    return read_external_frame(s, names.data(), names.size(), [&](std::size_t idx, bool present) {
        out = static_cast<E>(idx);
        return present ? read_unit(s) : true;
    });
}

template <class Src, class V, std::size_t I>
bool read_alternative(Src& s, V& out, bool present) {
    constexpr VariantDesc d = VariantInfo<V>::descs[I];
    using Alt = std::variant_alternative_t<I, V>;
    auto& alt = out.template emplace<I>();
    if constexpr (d.kind == VariantKind::Unit) {
        (void)alt;
        return present ? read_unit(s) : true;
    } else {
        if (!present) {
            return s.fail(invalid_type_message(
                "unit variant", d.kind == VariantKind::Newtype ? "newtype variant" : "struct variant"));
        }
        if constexpr (d.kind == VariantKind::Newtype) {
            return read(s, alt);
        } else {
            if constexpr (Src::buffered) {
                Kind k = Kind::Other;
                s.peek_kind(k);
                if (k != Kind::Object && k != Kind::Array) return s.invalid_type("struct variant");
            }
            Label label{enum_name<V>(), d.declared};
            return read_record<Src, Alt>(s, alt, label);
        }
    }
}

template <class Src, class V, std::size_t... I>
constexpr auto alternative_readers(std::index_sequence<I...>) {
    return std::array<bool (*)(Src&, V&, bool), sizeof...(I)>{&read_alternative<Src, V, I>...};
}

template <class Src, class V>
bool read_external(Src& s, V& out) {
    using Info = VariantInfo<V>;
    static constexpr auto readers = alternative_readers<Src, V>(std::make_index_sequence<Info::N>{});
    return read_external_frame(s, Info::wire.data(), Info::N,
                               [&](std::size_t idx, bool present) { return readers[idx](s, out, present); });
}

// Builds an internally tagged variant from the members (or elements) kept besides the tag.
// The field list of variant I of an Internal<V> declaration that lists them.
template <class V, std::size_t I>
struct VariantFields {
    static constexpr auto fields = std::get<I>(Internal<V>::fields);
};

template <class V, std::size_t I>
bool build_listed(Buffered& b, V& out, bool array_form, std::size_t rest_count) {
    constexpr VariantDesc d = VariantInfo<V>::descs[I];
    if constexpr (d.kind == VariantKind::Unit) {
        if constexpr (KindStruct<V>) {
            out = V{};
            Internal<V>::select(out, I);
        } else {
            out.template emplace<I>();
        }
        if (array_form && rest_count > 0) return b.fail(invalid_length_message(rest_count, in_sequence(0)));
        return true;
    } else {
        Label label{enum_name<V>(), d.declared};
        if constexpr (KindStruct<V>) {
            out = V{};
            Internal<V>::select(out, I);
            return read_record<Buffered, V, VariantFields<V, I>>(b, out, label);
        } else {
            using Alt = std::variant_alternative_t<I, V>;
            return read_record<Buffered, Alt, VariantFields<V, I>>(b, out.template emplace<I>(), label);
        }
    }
}

template <class V, std::size_t I>
bool build_internal(Buffered& b, V& out, bool array_form, std::size_t rest_count) {
    constexpr VariantDesc d = VariantInfo<V>::descs[I];
    using Alt = std::variant_alternative_t<I, V>;
    auto& alt = out.template emplace<I>();
    if constexpr (d.kind == VariantKind::Struct) {
        Label label{enum_name<V>(), d.declared};
        return read_record<Buffered, Alt>(b, alt, label);
    } else if constexpr (d.kind == VariantKind::Newtype) {
        // A newtype wraps a record whose fields are the other members.
        return read_record<Buffered, Alt>(b, alt, Label{{}, Record<Alt>::name});
    } else {
        (void)alt;
        if (array_form && rest_count > 0) return b.fail(invalid_length_message(rest_count, in_sequence(0)));
        return true;
    }
}

template <class V, std::size_t... I>
constexpr auto internal_builders(std::index_sequence<I...>) {
    using Builder = bool (*)(Buffered&, V&, bool, std::size_t);
    if constexpr (HasVariantFields<V>) return std::array<Builder, sizeof...(I)>{&build_listed<V, I>...};
    else return std::array<Builder, sizeof...(I)>{&build_internal<V, I>...};
}

std::string variant_index_text(std::size_t count);  // "variant index 0 <= i < N"

// The deepest bracket nesting of a stretch of valid JSON text (brackets inside strings not counted).
std::size_t max_nesting(std::string_view text);

// The direct road for a variant whose tag stood first: its fields straight from the text.
template <class V, std::size_t I>
bool read_listed_direct(Stream& s, V& out, Stream::Iter& it) {
    constexpr VariantDesc d = VariantInfo<V>::descs[I];
    auto& target = [&]() -> auto& {
        if constexpr (KindStruct<V>) {
            out = V{};
            Internal<V>::select(out, I);
            return out;
        } else {
            return out.template emplace<I>();
        }
    }();
    if constexpr (d.kind == VariantKind::Unit) {
        (void)target;
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!s.next_key(it, has, key)) return false;
            if (!has) return true;
            if (key == "type" || !s.skip_member(it)) return false;
        }
    } else {
        return read_record_members<Stream, VariantFields<V, I>>(s, target, it, "type");
    }
}

template <class V, std::size_t... I>
constexpr auto direct_readers(std::index_sequence<I...>) {
    return std::array<bool (*)(Stream&, V&, Stream::Iter&), sizeof...(I)>{&read_listed_direct<V, I>...};
}

// Writers put the tag first; then nothing needs holding back and the variant is
// read as it comes. Anything this road cannot settle exactly as the buffered road
// would (a failure of any kind, a repeated tag, nesting the buffered copy would
// refuse) returns false, and the caller rewinds and reads the buffered way, so
// results and errors never differ between the two.
template <class V>
bool read_internal_direct(Stream& s, V& out) {
    using Info = VariantInfo<V>;
    static constexpr auto readers = direct_readers<V>(std::make_index_sequence<Info::N>{});
    Reader& r = s.reader();
    const std::size_t start = r.offset();
    const std::uint8_t nesting = r.nesting_left();
    Stream::Iter it;
    bool has = false;
    std::string_view key;
    if (!s.begin_object(it) || !s.next_key(it, has, key) || !has || key != "type" || !r.colon()) return false;
    if (r.peek() != '"') return false;
    std::string_view name;
    if (!r.parse_string(name)) return false;
    const std::size_t tag = find_name(name, Info::wire.data(), Info::N);
    if (tag == Info::N || !readers[tag](s, out, it) || !s.end_object(it)) return false;
    // The buffered road counts every container of the value against the nesting limit.
    return max_nesting(r.input().substr(start, r.offset() - start)) < nesting;
}

template <class Src, class V>
bool read_internal(Src& s, V& out) {
    using Info = VariantInfo<V>;
    static constexpr auto builders = internal_builders<V>(std::make_index_sequence<Info::N>{});
    auto expected = [] { return "internally tagged enum " + std::string(enum_name<V>()); };
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    if constexpr (!Src::buffered) {
        Reader& r = s.reader();
        std::size_t tag = Info::N;
        // The tag from the text: a string only.
        auto read_tag = [&]() -> bool {
            int c;
            if (!r.peek_value(c)) return false;
            if (c != '"') return r.fail_invalid_type("variant identifier");
            std::string_view name;
            if (!r.parse_string(name)) return false;
            tag = find_name(name, Info::wire.data(), Info::N);
            if (tag == Info::N) return r.fail_here(unknown_variant_message(name, Info::wire.data(), Info::N));
            return true;
        };
        if (k == Kind::Object) {
            if constexpr (HasVariantFields<V>) {
                const Reader::Mark mark = r.mark();
                if (read_internal_direct(s, out)) return true;
                r.rewind(mark);
            }
            if (!r.enter()) return false;
            Value rest = Value::object();
            auto& members = rest.as_object();
            bool first = true;
            for (;;) {
                bool has = false;
                std::string_view key;
                if (!r.next_key(first, has, key)) return false;
                if (!has) break;
                if (key == "type") {
                    if (tag != Info::N) return r.fail_here("duplicate field `type`");
                    if (!r.colon() || !read_tag()) return false;
                    continue;
                }
                members.emplace_back(std::string(key), Value());
                if (!r.colon() || !r.read_value(members.back().second, false)) return false;
            }
            if (tag == Info::N) return r.fail_here("missing field `type`");
            if (!r.end_object()) return false;
            Buffered b(rest);
            if (!builders[tag](b, out, false, members.size())) return r.fail_with(b.error());
            return true;
        }
        if (k == Kind::Array) {
            if (!r.enter()) return false;
            bool first = true;
            bool has = false;
            if (!r.next_element(first, has)) return false;
            if (!has) return r.fail_here("missing field `type`");
            if (!read_tag()) return false;
            Value rest = Value::array();
            auto& items = rest.as_array();
            for (;;) {
                if (!r.next_element(first, has)) return false;
                if (!has) break;
                items.emplace_back();
                if (!r.read_value(items.back(), false)) return false;
            }
            if (!r.end_array()) return false;
            Buffered b(rest);
            if (!builders[tag](b, out, true, items.size())) return r.fail_with(b.error());
            return true;
        }
        return s.invalid_type(expected());
    } else {
        const Value* v = s.node().value;
        if (!v || (k != Kind::Object && k != Kind::Array)) return s.invalid_type(expected());
        std::size_t tag = Info::N;
        // Inside a buffered copy the tag may also be the variant's position.
        auto take_tag = [&](const Value& t) -> bool {
            if (t.is_string()) {
                tag = find_name(t.as_string(), Info::wire.data(), Info::N);
                if (tag == Info::N) return s.fail(unknown_variant_message(t.as_string(), Info::wire.data(), Info::N));
                return true;
            }
            if (!StringTagOnly<V> && t.is_number() && t.as_number().kind == Number::Kind::U64) {
                std::uint64_t i = t.as_number().u;
                if (i >= Info::N) return s.fail(invalid_value_message(describe_number(t.as_number()), variant_index_text(Info::N)));
                tag = static_cast<std::size_t>(i);
                return true;
            }
            return s.fail(invalid_type_message(describe_value(t), "variant identifier"));
        };
        if (k == Kind::Object) {
            const auto& members = v->as_object();
            std::size_t tag_at = Buffered::npos;
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (!same_text(members[i].first, "type")) continue;
                if (tag_at != Buffered::npos) return s.fail("duplicate field `type`");
                tag_at = i;
                if (!take_tag(members[i].second)) return false;
            }
            if (tag_at == Buffered::npos) return s.fail("missing field `type`");
            Buffered::Node view;
            view.members = members.data();
            view.count = members.size();
            view.skip = tag_at;
            view.is_object_view = true;
            s.set_node(view);
            return builders[tag](s, out, false, members.size() - 1);
        }
        const auto& items = v->as_array();
        if (items.empty()) return s.fail("missing field `type`");
        if (!take_tag(items[0])) return false;
        Buffered::Node view;
        view.elements = items.data() + 1;
        view.count = items.size() - 1;
        s.set_node(view);
        return builders[tag](s, out, true, items.size() - 1);
    }
}

template <class V, std::size_t... I>
bool try_untagged(Buffered& b, const Buffered::Node& node, V& out, std::index_sequence<I...>) {
    auto attempt = [&](auto index) -> bool {
        constexpr std::size_t J = decltype(index)::value;
        b.clear_error();
        b.set_node(node);
        V candidate{std::in_place_index<J>};
        if (!read(b, std::get<J>(candidate))) return false;
        out = std::move(candidate);
        return true;
    };
    return (attempt(std::integral_constant<std::size_t, I>{}) || ...);
}

template <class Src, class V>
bool read_untagged(Src& s, V& out) {
    auto message = [] { return "data did not match any variant of untagged enum " + std::string(Untagged<V>::name); };
    constexpr std::size_t N = std::variant_size_v<V>;
    if constexpr (!Src::buffered) {
        Reader& r = s.reader();
        Value held;
        if (!r.read_value(held, false)) return false;
        Buffered b(held);
        if (!try_untagged<V>(b, b.node(), out, std::make_index_sequence<N>{})) return r.fail_here(message());
        return true;
    } else {
        Buffered::Node node = s.node();
        Buffered b(node);
        if (!try_untagged<V>(b, node, out, std::make_index_sequence<N>{})) return s.fail(message());
        return true;
    }
}

template <class Src>
bool read_duration(Src& s, Duration& out);

}  // namespace detail

template <class K>
bool Stream::next_int_key(Iter& it, bool& has, Number& key, std::string_view expected) {
    if (!r_.next_member(it.first, has)) return false;
    if (!has) return true;
    r_.advance();  // the opening quote
    int c = r_.peek_raw();
    if (!(c == '-' || (c >= '0' && c <= '9'))) return r_.fail_here("invalid value: expected key to be a number in quotes");
    if (!r_.parse_number(key)) return false;
    K tmp{};
    switch (detail::to_integer(key, tmp)) {
        case 0: break;
        case 1: return r_.fail_here(detail::invalid_type_message(describe_number(key), expected));
        default: return r_.fail_here(detail::invalid_value_message(describe_number(key), expected));
    }
    if (r_.peek_raw() != '"') return r_.fail_peek("expected `\"`");
    r_.advance();
    return true;
}

template <class K>
bool Buffered::next_int_key(Iter& it, bool& has, Number& key, std::string_view expected) {
    std::string_view text;
    next_key(it, has, text);
    if (!has) return true;
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        return fail("invalid value: expected key to be a number in quotes");
    // Plain decimal digits without a leading zero, short enough not to overflow:
    // the number the text reader would read.
    if (text.size() <= 19 && (text[0] != '0' || text.size() == 1)) {
        std::uint64_t v = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (i == text.size()) {
            key = Number::from_u64(v);
            K tmp{};
            if (detail::to_integer(key, tmp) == 0) return true;
            return fail(detail::invalid_value_message(describe_number(key), expected));
        }
    }
    // Read as the text reader reads a key in place: the closing quote follows the digits.
    std::string quoted(text);
    quoted.push_back('"');
    Reader kr(quoted);
    if (!kr.parse_number(key)) return fail(kr.error().message());
    K tmp{};
    switch (detail::to_integer(key, tmp)) {
        case 0: break;
        case 1: return fail(detail::invalid_type_message(describe_number(key), expected));
        default: return fail(detail::invalid_value_message(describe_number(key), expected));
    }
    if (kr.offset() + 1 != quoted.size()) return fail("expected `\"`");
    return true;
}

namespace detail {

template <class Src>
bool read_duration(Src& s, Duration& out) {
    static constexpr std::string_view names[] = {"secs", "nanos"};
    Kind k = Kind::Other;
    if (!s.peek_kind(k)) return false;
    typename Src::Iter it;
    if (k == Kind::Object) {
        if (!s.begin_object(it)) return false;
        bool seen[2] = {false, false};
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!s.next_key(it, has, key)) return false;
            if (!has) break;
            std::size_t idx = find_name(key, names, 2);
            if (idx == 2) return s.fail(unknown_field_message(key, names, 2));
            if (seen[idx]) return s.fail("duplicate field `" + std::string(names[idx]) + "`");
            seen[idx] = true;
            if (!s.member_value(it)) return false;
            if (!(idx == 0 ? read(s, out.secs) : read(s, out.nanos))) return false;
        }
        if (!seen[0]) return s.fail("missing field `secs`");
        if (!seen[1]) return s.fail("missing field `nanos`");
        if (!s.end_object(it)) return false;
    } else if (k == Kind::Array) {
        if (!s.begin_array(it)) return false;
        bool has = false;
        if (!s.next_element(it, has)) return false;
        if (!has) return s.fail(invalid_length_message(0, "struct Duration"));
        if (!read(s, out.secs)) return false;
        if (!s.next_element(it, has)) return false;
        if (!has) return s.fail(invalid_length_message(1, "struct Duration"));
        if (!read(s, out.nanos)) return false;
        if (!s.end_array(it)) return false;
    } else {
        return s.invalid_type("struct Duration");
    }
    if (out.nanos >= 1000000000u) {
        std::uint64_t carry = out.nanos / 1000000000u;
        if (out.secs > std::numeric_limits<std::uint64_t>::max() - carry) return s.fail("overflow deserializing Duration");
        out.secs += carry;
        out.nanos %= 1000000000u;
    }
    return true;
}

}  // namespace detail

// Reads one value of type T from the source.
template <class Src, class T>
bool read(Src& s, T& out) {
    using namespace detail;
    if constexpr (HasCodec<T>) {
        return Codec<T>::read(s, out);
    } else if constexpr (std::is_same_v<T, bool>) {
        Kind k = Kind::Other;
        if (!s.peek_kind(k)) return false;
        if (k != Kind::Bool) return s.invalid_type("a boolean");
        return s.read_bool(out);
    } else if constexpr (std::is_integral_v<T>) {
        return read_integer(s, out, int_name<T>());
    } else if constexpr (std::is_same_v<T, Usize>) {
        return read_integer(s, out.value, "usize");
    } else if constexpr (std::is_same_v<T, float>) {
        return read_float(s, out, "f32");
    } else if constexpr (std::is_same_v<T, double>) {
        return read_float(s, out, "f64");
    } else if constexpr (std::is_same_v<T, std::string>) {
        Kind k = Kind::Other;
        if (!s.peek_kind(k)) return false;
        if (k != Kind::String) return s.invalid_type("a string");
        std::string_view v;
        if (!s.read_string(v)) return false;
        out.assign(v.data(), v.size());
        return true;
    } else if constexpr (std::is_same_v<T, Value>) {
        if constexpr (Src::buffered) {
            const Buffered::Node& n = s.node();
            if (n.value) {
                out = *n.value;
            } else if (n.is_object_view) {
                Value::Object members;
                for (std::size_t i = 0; i < n.count; ++i)
                    if (i != n.skip) members.push_back(n.members[i]);
                out = Value(std::move(members));
            } else {
                out = Value(Value::Array(n.elements, n.elements + n.count));
            }
            sort_members(out);
            return true;
        } else {
            return s.reader().read_value(out, true);
        }
    } else if constexpr (std::is_same_v<T, Unit>) {
        return read_unit(s);
    } else if constexpr (std::is_same_v<T, Duration>) {
        return read_duration(s, out);
    } else if constexpr (is_optional_v<T>) {
        return read_optional(s, out);
    } else if constexpr (is_vector<T>::value) {
        return read_vector(s, out);
    } else if constexpr (is_std_array<T>::value) {
        constexpr std::size_t N = std::tuple_size_v<T>;
        return read_fixed<Src, typename T::value_type, N>(s, out.data(), fixed_text(N));
    } else if constexpr (is_tuple_like<T>::value) {
        return read_tuple(s, out, std::make_index_sequence<std::tuple_size_v<T>>{});
    } else if constexpr (is_map<T>::value) {
        return read_map(s, out);
    } else if constexpr (HasEnum<T>) {
        return read_unit_enum(s, out);
    } else if constexpr (HasExternal<T>) {
        return read_external(s, out);
    } else if constexpr (HasInternal<T>) {
        return read_internal(s, out);
    } else if constexpr (HasUntagged<T>) {
        return read_untagged(s, out);
    } else if constexpr (HasRecord<T>) {
        return read_record(s, out, Label{{}, Record<T>::name});
    } else {
        static_assert(sizeof(T) == 0, "no JSON rule for this type");
        return false;
    }
}

// Reads a fixed-length array with its own expected text (e.g. "a sequence of 3 f32 values").
template <class Src, class T, std::size_t N>
bool read_fixed_array(Src& s, std::array<T, N>& out, std::string_view expected) {
    return detail::read_fixed<Src, T, N>(s, out.data(), expected);
}

// Reads a whole document: one value of type T, then only whitespace.
template <class T>
Result<T> read_document(std::string_view bytes) {
    Reader r(bytes);
    Stream s(r);
    T out{};
    if (!read(s, out) || !r.finish()) return r.error();
    return out;
}

// Reads a typed value out of a free value (as a buffered copy: errors carry no position).
template <class T>
Result<T> read_value_as(const Value& v) {
    Buffered b(v);
    T out{};
    if (!read(b, out)) return b.error();
    return out;
}

// ---------------------------------------------------------------- writing

template <class T>
void write(Writer& w, const T& v);

namespace detail {

template <class T, class F>
void write_member(Writer& w, const T& v, const F& f) {
    using M = std::remove_cvref_t<decltype(v.*(f.member))>;
    if constexpr (std::is_same_v<typename F::wire, M>) write(w, v.*(f.member));
    else write(w, static_cast<typename F::wire>(v.*(f.member)));
}

// Whether a key can be written as it stands, without escapes.
constexpr bool plain_text(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
    return true;
}

// A field's key as written, `"name":`, formed once at compile time (D holds the fields).
template <class D, std::size_t I>
inline constexpr auto kQuotedKey = [] {
    constexpr std::string_view key = std::get<I>(D::fields).key;
    std::array<char, key.size() + 3> text{};
    text[0] = '"';
    for (std::size_t i = 0; i < key.size(); ++i) text[i + 1] = key[i];
    text[key.size() + 1] = '"';
    text[key.size() + 2] = ':';
    return text;
}();

template <class D, class T, std::size_t I>
void write_field_of(Writer& w, const T& v, std::string_view name) {
    constexpr const auto& f = std::get<I>(D::fields);
    if constexpr (f.omit_when_absent) {
        if (!(v.*(f.member))) return;
    }
    if constexpr (plain_text(f.key)) w.quoted_key(kQuotedKey<D, I>);
    else w.key(f.key);
    w.set_context(name, f.key);
    write_member(w, v, f);
}

template <class D, class T, std::size_t... I>
void write_fields_of(Writer& w, const T& v, std::string_view name, std::index_sequence<I...>) {
    auto saved = w.context();
    (write_field_of<D, T, I>(w, v, name), ...);
    w.set_context(saved.first, saved.second);
}

template <class D, class T>
void write_fields_of(Writer& w, const T& v, std::string_view name) {
    constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(D::fields)>>;
    write_fields_of<D>(w, v, name, std::make_index_sequence<n>{});
}

template <class T>
void write_fields(Writer& w, const T& v) {
    write_fields_of<Record<T>>(w, v, Record<T>::name);
}

// The value a variant's fields are taken from: the alternative, or the kind-struct itself.
template <class V, std::size_t I>
const auto& alternative_of(const V& v) {
    if constexpr (KindStruct<V>) return v;
    else return std::get<I>(v);
}

template <class V>
std::size_t variant_index(const V& v) {
    if constexpr (KindStruct<V>) return Internal<V>::index(v);
    else return v.index();
}

template <class V>
constexpr std::size_t variant_count() {
    if constexpr (KindStruct<V>) return VariantInfo<V>::N;
    else return std::variant_size_v<V>;
}

template <class V, std::size_t I>
void write_external_alt(Writer& w, const V& v) {
    constexpr VariantDesc d = VariantInfo<V>::descs[I];
    if constexpr (d.kind == VariantKind::Unit) {
        w.string(d.wire);
    } else {
        w.begin_object();
        w.key(d.wire);
        write(w, std::get<I>(v));
        w.end_object();
    }
}

template <class V, std::size_t I>
void write_internal_alt(Writer& w, const V& v) {
    constexpr VariantDesc d = VariantInfo<V>::descs[I];
    w.begin_object();
    w.key("type");
    w.string(d.wire);
    if constexpr (d.kind != VariantKind::Unit) {
        if constexpr (HasVariantFields<V>) write_fields_of<VariantFields<V, I>>(w, alternative_of<V, I>(v), enum_name<V>());
        else write_fields(w, std::get<I>(v));
    }
    w.end_object();
}

template <class V, std::size_t... I>
void write_variant(Writer& w, const V& v, std::index_sequence<I...>) {
    std::size_t idx = variant_index(v);
    if constexpr (HasExternal<V>) {
        (void)((idx == I ? (write_external_alt<V, I>(w, v), true) : false) || ...);
    } else if constexpr (HasInternal<V>) {
        (void)((idx == I ? (write_internal_alt<V, I>(w, v), true) : false) || ...);
    } else {
        (void)((idx == I ? (write(w, std::get<I>(v)), true) : false) || ...);
    }
}

// The element types Writer::numbers takes.
template <class E>
inline constexpr bool is_listed_number_v =
    std::is_same_v<E, std::uint8_t> || std::is_same_v<E, std::uint16_t> || std::is_same_v<E, std::uint32_t> ||
    std::is_same_v<E, std::uint64_t> || std::is_same_v<E, std::int8_t> || std::is_same_v<E, std::int16_t> ||
    std::is_same_v<E, std::int32_t> || std::is_same_v<E, std::int64_t> || std::is_same_v<E, float>;

template <class K>
void write_key(Writer& w, const K& k) {
    if constexpr (std::is_same_v<K, std::string>) {
        w.key(k);
    } else {
        char buf[24];
        std::to_chars_result r;
        if constexpr (std::is_same_v<K, Usize>) r = std::to_chars(buf, buf + sizeof buf, k.value);
        else r = std::to_chars(buf, buf + sizeof buf, k);
        w.plain_key(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
}

}  // namespace detail

template <class T>
void write(Writer& w, const T& v) {
    using namespace detail;
    if constexpr (HasCodec<T>) {
        Codec<T>::write(w, v);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.boolean(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        w.i64(v);
    } else if constexpr (std::is_integral_v<T>) {
        w.u64(v);
    } else if constexpr (std::is_same_v<T, Usize>) {
        w.u64(v.value);
    } else if constexpr (std::is_same_v<T, float>) {
        if (!std::isfinite(v)) w.note_non_finite();
        w.f32(v);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(v)) w.note_non_finite();
        w.f64(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.string(v);
    } else if constexpr (std::is_same_v<T, Value>) {
        // A free value in a record is held as a map: members in byte order, whatever built it.
        write_sorted(w, v);
    } else if constexpr (std::is_same_v<T, Unit>) {
        w.null();
    } else if constexpr (std::is_same_v<T, Duration>) {
        w.begin_object();
        w.key("secs");
        w.u64(v.secs);
        w.key("nanos");
        w.u64(v.nanos);
        w.end_object();
    } else if constexpr (is_optional_v<T>) {
        if (v) write(w, *v);
        else w.null();
    } else if constexpr (is_vector<T>::value || is_std_array<T>::value) {
        using E = typename T::value_type;
        if constexpr (is_listed_number_v<E>) {
            // Lists of numbers go in one run.
            w.numbers(std::span<const E>(v.data(), v.size()));
        } else {
            w.begin_array();
            for (const auto& e : v) write(w, e);
            w.end_array();
        }
    } else if constexpr (is_tuple_like<T>::value) {
        w.begin_array();
        std::apply([&](const auto&... e) { (write(w, e), ...); }, v);
        w.end_array();
    } else if constexpr (is_map<T>::value) {
        w.begin_object();
        for (const auto& [k, e] : v) {
            write_key(w, k);
            write(w, e);
        }
        w.end_object();
    } else if constexpr (HasEnum<T>) {
        w.string(Enum<T>::names[static_cast<std::size_t>(v)]);
    } else if constexpr (HasExternal<T> || HasInternal<T> || HasUntagged<T>) {
        write_variant(w, v, std::make_index_sequence<variant_count<T>()>{});
    } else if constexpr (HasRecord<T>) {
        w.begin_object();
        write_fields(w, v);
        w.end_object();
    } else {
        static_assert(sizeof(T) == 0, "no JSON rule for this type");
    }
}

namespace detail {

// A guess at the compact text's size, bytes per value with its separator:
// numbers at their widest (floats at a usual length), strings without escapes.
// Guessing wrong only costs a larger buffer or one more growth.
template <class T>
std::size_t size_guess(const T& v) {
    if constexpr (HasCodec<T>) {
        return 16;
    } else if constexpr (std::is_same_v<T, bool>) {
        return 6;
    } else if constexpr (std::is_integral_v<T>) {
        return std::numeric_limits<T>::digits10 + (std::is_signed_v<T> ? 3 : 2);
    } else if constexpr (std::is_same_v<T, Usize>) {
        return 21;
    } else if constexpr (std::is_same_v<T, float>) {
        return 11;
    } else if constexpr (std::is_same_v<T, double>) {
        return 20;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return v.size() + 3;
    } else if constexpr (is_optional_v<T>) {
        return v ? size_guess(*v) : 5;
    } else if constexpr (is_vector<T>::value || is_std_array<T>::value) {
        using E = typename T::value_type;
        if constexpr (std::is_arithmetic_v<E>) {
            return 2 + v.size() * size_guess(E{});
        } else {
            std::size_t n = 2;
            for (const auto& e : v) n += size_guess(e);
            return n;
        }
    } else if constexpr (is_map<T>::value) {
        std::size_t n = 2;
        for (const auto& [k, e] : v) n += size_guess(k) + 1 + size_guess(e);
        return n;
    } else if constexpr (HasRecord<T>) {
        return std::apply([&](const auto&... f) { return (std::size_t{2} + ... + (f.key.size() + 4 + size_guess(v.*(f.member)))); },
                          Record<T>::fields);
    } else {
        return 16;  // variants, free values, units, durations: small or rare
    }
}

}  // namespace detail

template <class T>
std::string to_compact(const T& v) {
    Writer w;
    // Capped, so that a wrong guess cannot ask for a huge buffer up front.
    w.reserve(std::min<std::size_t>(detail::size_guess(v), std::size_t{1} << 28));
    write(w, v);
    return w.take();
}

template <class T>
std::string to_pretty(const T& v) {
    Writer w(Writer::Style::Pretty);
    write(w, v);
    return w.take();
}

// ---------------------------------------------------------------- value trees
//
// The same declarations build a free value: every object holds its members in
// byte order of their keys (as a tree written later shows them), numbers keep
// their integer kind, integer map keys become decimal texts. A Codec<T> used
// here supplies `static Value to_value(const T&)`, and may add
// `to_value(const T&, std::pmr::memory_resource*)` that builds every part of
// its value in the arena. to_value(v, arena) puts every array, member list and
// copied text in `arena`, which must outlive the tree (see Value); a part that
// still lands on the heap is noted to a TreeArena (see ArenaTree).

template <class T>
Value to_value(const T& v, std::pmr::memory_resource* arena);

template <class T>
Value to_value(const T& v) {
    return to_value(v, std::pmr::get_default_resource());
}

namespace detail {

// A part of a tree built for `arena` that lives on the heap instead. Heap-built
// trees (the common case, e.g. every native name of a program) need no note.
inline void note_outside(std::pmr::memory_resource* arena) {
    if (arena == std::pmr::get_default_resource()) return;
    if (auto* tree_arena = dynamic_cast<TreeArena*>(arena)) tree_arena->note_outside();
}

// Builds a value where it is needed: emplacing one of these constructs the
// member or element in place instead of moving a finished value into it.
template <class F>
struct Deferred {
    F make;
    operator Value() && { return make(); }
};
template <class F>
Deferred(F) -> Deferred<F>;

template <class T, class F>
Value member_value(const T& v, const F& f, std::pmr::memory_resource* arena) {
    using M = std::remove_cvref_t<decltype(v.*(f.member))>;
    if constexpr (std::is_same_v<typename F::wire, M>) return to_value(v.*(f.member), arena);
    else return to_value(static_cast<typename F::wire>(v.*(f.member)), arena);
}

// A declaration's keys in byte order, known at compile time, so built objects
// come out sorted without sorting; `before_type` counts the keys below "type".
template <class D>
struct SortedKeys {
    static constexpr std::size_t N = RecordInfo<D>::N;
    static constexpr auto order = [] {
        std::array<std::size_t, N> o{};
        for (std::size_t i = 0; i < N; ++i) o[i] = i;
        for (std::size_t i = 1; i < N; ++i)
            for (std::size_t j = i; j > 0 && RecordInfo<D>::keys[o[j]] < RecordInfo<D>::keys[o[j - 1]]; --j) {
                const std::size_t t = o[j];
                o[j] = o[j - 1];
                o[j - 1] = t;
            }
        return o;
    }();
    static constexpr std::size_t before_type = [] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < N; ++i) n += RecordInfo<D>::keys[i] < std::string_view("type") ? 1 : 0;
        return n;
    }();
};

// Appends a member with its key and value built in place (no temporary to move).
// Keys are declared names (viewed where they stand) or texts copied into the
// tree's storage.
template <class F>
[[gnu::always_inline]] inline void emplace_member(Value::Object& out, Text key, F&& make) {
    out.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                     std::forward_as_tuple(Deferred{std::forward<F>(make)}));
}

// Appends the fields whose sorted position lies in [from, to).
template <class D, class T, std::size_t... J>
void fields_to_value(Value::Object& out, const T& v, std::size_t from, std::size_t to, std::pmr::memory_resource* arena,
                     std::index_sequence<J...>) {
    auto one = [&](auto j) {
        constexpr std::size_t J1 = decltype(j)::value;
        if (J1 < from || J1 >= to) return;
        constexpr const auto& f = std::get<SortedKeys<D>::order[J1]>(D::fields);
        emplace_member(out, Text::name(f.key), [&] { return member_value(v, f, arena); });
    };
    (one(std::integral_constant<std::size_t, J>{}), ...);
}

template <class D, class T>
Value record_value(const T& v, std::string_view type, std::pmr::memory_resource* arena) {
    constexpr std::size_t N = RecordInfo<D>::N;
    Value::Object m(arena);
    m.reserve(N + (type.empty() ? 0 : 1));
    const std::size_t split = type.empty() ? N : SortedKeys<D>::before_type;
    fields_to_value<D>(m, v, 0, split, arena, std::make_index_sequence<N>{});
    if (!type.empty()) emplace_member(m, Text::name("type"), [&] { return Value::name(type); });
    fields_to_value<D>(m, v, split, N, arena, std::make_index_sequence<N>{});
    return Value(std::move(m));
}

template <class V, std::size_t I>
Value alternative_value(const V& v, std::pmr::memory_resource* arena) {
    constexpr VariantDesc d = VariantInfo<V>::descs[I];
    if constexpr (HasExternal<V>) {
        if constexpr (d.kind == VariantKind::Unit) {
            return Value::name(d.wire);
        } else {
            Value::Object m(arena);
            m.reserve(1);
            emplace_member(m, Text::name(d.wire), [&] { return to_value(std::get<I>(v), arena); });
            return Value(std::move(m));
        }
    } else if constexpr (d.kind == VariantKind::Unit) {
        Value::Object m(arena);
        m.reserve(1);
        emplace_member(m, Text::name("type"), [&] { return Value::name(d.wire); });
        return Value(std::move(m));
    } else if constexpr (HasVariantFields<V>) {
        return record_value<VariantFields<V, I>>(alternative_of<V, I>(v), d.wire, arena);
    } else {
        return record_value<Record<std::variant_alternative_t<I, V>>>(std::get<I>(v), d.wire, arena);
    }
}

template <class V, std::size_t I>
Value plain_alternative_value(const V& v, std::pmr::memory_resource* arena) {
    return to_value(std::get<I>(v), arena);
}

template <class V, std::size_t... I>
Value variant_value(const V& v, std::pmr::memory_resource* arena, std::index_sequence<I...>) {
    using Build = Value (*)(const V&, std::pmr::memory_resource*);
    static constexpr std::array<Build, sizeof...(I)> builders = [] {
        if constexpr (HasExternal<V> || HasInternal<V>) return std::array<Build, sizeof...(I)>{&alternative_value<V, I>...};
        else return std::array<Build, sizeof...(I)>{&plain_alternative_value<V, I>...};
    }();
    const std::size_t idx = variant_index(v);
    return idx < sizeof...(I) ? builders[idx](v, arena) : Value();
}

}  // namespace detail

template <class T>
Value to_value(const T& v, std::pmr::memory_resource* arena) {
    using namespace detail;
    if constexpr (HasCodec<T>) {
        if constexpr (requires { Codec<T>::to_value(v, arena); }) {
            return Codec<T>::to_value(v, arena);
        } else {
            note_outside(arena);
            return Codec<T>::to_value(v);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        return Value(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return Value(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_integral_v<T>) {
        return Value(static_cast<std::uint64_t>(v));
    } else if constexpr (std::is_same_v<T, Usize>) {
        return Value(v.value);
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return Value(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Value(std::string_view(v), arena);
    } else if constexpr (std::is_same_v<T, Value>) {
        note_outside(arena);
        Value copy = v;
        sort_members(copy);
        return copy;
    } else if constexpr (std::is_same_v<T, Unit>) {
        return Value(nullptr);
    } else if constexpr (std::is_same_v<T, Duration>) {
        Value::Object m(arena);
        m.reserve(2);
        m.emplace_back(Text::name("nanos"), Value(static_cast<std::uint64_t>(v.nanos)));
        m.emplace_back(Text::name("secs"), Value(v.secs));
        return Value(std::move(m));
    } else if constexpr (is_optional_v<T>) {
        return v ? to_value(*v, arena) : Value(nullptr);
    } else if constexpr (is_vector<T>::value || is_std_array<T>::value) {
        Value::Array items(arena);
        items.reserve(v.size());
        for (const auto& e : v) items.emplace_back(Deferred{[&] { return to_value(e, arena); }});
        return Value(std::move(items));
    } else if constexpr (is_tuple_like<T>::value) {
        Value::Array items(arena);
        items.reserve(std::tuple_size_v<T>);
        std::apply([&](const auto&... e) { (items.emplace_back(Deferred{[&] { return to_value(e, arena); }}), ...); }, v);
        return Value(std::move(items));
    } else if constexpr (is_map<T>::value) {
        using K = typename T::key_type;
        Value::Object m(arena);
        m.reserve(v.size());
        if constexpr (std::is_same_v<K, std::string>) {
            // Text keys of a std::map already stand in byte order.
            for (const auto& kv : v) emplace_member(m, Text(kv.first, arena), [&] { return to_value(kv.second, arena); });
        } else if constexpr (is_int_key_v<K> && std::is_unsigned_v<K> && sizeof(K) <= 4) {
            // Number keys sort as their decimal texts ("10" before "2"). Up to ten
            // digits, each as digit + 1 in four bits from the top, compare as the
            // texts do (a shorter text, zero-filled, sorts first).
            // Scratch beside the tree (an arena takes it back with the tree).
            std::pmr::vector<std::pair<std::uint64_t, const typename T::value_type*>> keyed(arena);
            keyed.reserve(v.size());
            auto take = [&](const typename T::value_type& kv) {
                // The entries are built below in text order, not the map's: fetch
                // each one now, while the walk passes by.
                for (std::size_t at = 64; at < sizeof(kv); at += 64)
                    __builtin_prefetch(reinterpret_cast<const char*>(&kv) + at);
                char text[10];
                const char* end = std::to_chars(text, text + 10, kv.first).ptr;
                std::uint64_t packed = 0;
                int shift = 60;
                for (const char* c = text; c < end; ++c, shift -= 4)
                    packed |= static_cast<std::uint64_t>(*c - '0' + 1) << shift;
                keyed.emplace_back(packed, &kv);
            };
            // Four walks at once, from both ends of each half: a map's nodes lie
            // scattered and each step of one walk waits for the node before, so
            // four keep several loads in flight. The order is sorted out below.
            auto a = v.begin();
            auto d = v.end();
            auto b = v.empty() ? d : v.lower_bound(a->first + (std::prev(d)->first - a->first) / 2);
            auto c = b;
            while (a != b || c != d) {
                if (a != b) take(*a++);
                if (a != b) take(*--b);
                if (c != d) take(*c++);
                if (c != d) take(*--d);
            }
            std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& e : keyed) {
                // The text back from its packed digits.
                char text[10];
                std::size_t n = 0;
                for (std::uint64_t p = e.first; p != 0; p <<= 4) text[n++] = static_cast<char>('0' + (p >> 60) - 1);
                emplace_member(m, Text(std::string_view(text, n), arena), [&] { return to_value(e.second->second, arena); });
            }
        } else {
            // Number keys sort as their decimal texts ("10" before "2"): order the
            // texts first, then build each value once in its place.
            struct Keyed {
                char text[24];
                std::uint8_t size;
                const typename T::mapped_type* value;
                std::string_view view() const { return {text, size}; }
            };
            std::vector<Keyed> keyed(v.size());
            std::size_t n = 0;
            for (const auto& [k, e] : v) {
                Keyed& slot = keyed[n++];
                char* end = nullptr;
                if constexpr (std::is_same_v<K, Usize>) end = std::to_chars(slot.text, slot.text + 24, k.value).ptr;
                else end = std::to_chars(slot.text, slot.text + 24, k).ptr;
                slot.size = static_cast<std::uint8_t>(end - slot.text);
                slot.value = &e;
            }
            std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
                const std::size_t n = a.size < b.size ? a.size : b.size;
                for (std::size_t i = 0; i < n; ++i)
                    if (a.text[i] != b.text[i]) return static_cast<unsigned char>(a.text[i]) < static_cast<unsigned char>(b.text[i]);
                return a.size < b.size;
            });
            for (const Keyed& e : keyed) emplace_member(m, Text(e.view(), arena), [&] { return to_value(*e.value, arena); });
        }
        return Value(std::move(m));
    } else if constexpr (HasEnum<T>) {
        return Value::name(Enum<T>::names[static_cast<std::size_t>(v)]);
    } else if constexpr (HasExternal<T> || HasInternal<T> || HasUntagged<T>) {
        return variant_value(v, arena, std::make_index_sequence<variant_count<T>()>{});
    } else if constexpr (HasRecord<T>) {
        return record_value<Record<T>>(v, {}, arena);
    } else {
        static_assert(sizeof(T) == 0, "no JSON rule for this type");
    }
}

// One record's tree in an arena that holds nothing else, dropped with the
// arena's contents: when no part of the tree went to the heap there is nothing
// to free, and destruction skips the walk through its thousands of nodes. The
// arena is reset when the tree is dropped, ready for the next one.
class ArenaTree {
public:
    explicit ArenaTree(TreeArena& arena) : arena_(arena) {}
    ArenaTree(const ArenaTree&) = delete;
    ArenaTree& operator=(const ArenaTree&) = delete;
    ~ArenaTree() { drop(); }

    // The tree of `record` (to_value in the arena); a tree built before is dropped.
    template <class T>
    const Value& build(const T& record) {
        drop();
        tree_ = new (storage_) Value(to_value(record, &arena_));
        return *tree_;
    }
    // Whether a part of the tree went to the heap (it is then destroyed in full).
    bool holds_heap_parts() const { return arena_.has_outside(); }

private:
    void drop() {
        if (!tree_) return;
        if (arena_.has_outside()) tree_->~Value();
        tree_ = nullptr;
        arena_.reset();
    }

    TreeArena& arena_;
    alignas(Value) unsigned char storage_[sizeof(Value)];
    Value* tree_ = nullptr;
};

}  // namespace kelva_base::json
