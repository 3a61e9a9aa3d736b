#pragma once
// Strict JSON: one pull reader, a free value tree and three writers.
//
// Usage
//   Reading a whole document into a free value (objects sorted by key, a
//   repeated key keeps its last value):
//       auto v = kelva_base::json::parse(bytes);          // Result<Value>
//       if (!v) log(v.error().text());                     // "... at line L column C"
//   Typed records (declared once, read in object or array form) live in
//   base/json_record.hpp: read_document<MyRecord>(bytes), to_compact(record).
//   Writing by hand:
//       Writer w;                                          // compact; Writer(Writer::Style::Pretty)
//       w.begin_object(); w.key("a"); w.f32(1.0f); w.end_object();
//       std::string text = w.take();                      // {"a":1.0}
//   Control replies: write_sorted(value) writes members in byte order of their keys.
//
// The reader accepts exactly RFC 8259 text with these rules: whitespace is space,
// tab, LF and CR only; nesting is limited to 127 open arrays/objects; numbers are
// classified as u64, i64 or floating (fraction, exponent, "-0", or outside the
// 64-bit ranges). Every error carries a line (LF counted) and a byte column.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.hpp"

namespace kelva_base::json {

// One reading error: message plus position. Line 0 means no position yet.
class Error {
public:
    Error() = default;
    Error(std::string message, std::uint64_t line, std::uint64_t column)
        : message_(std::move(message)), line_(line), column_(column) {}

    const std::string& message() const { return message_; }
    std::uint64_t line() const { return line_; }
    std::uint64_t column() const { return column_; }
    // "message at line L column C", or the bare message without a position.
    std::string text() const;
    // The text() as message, with the position when there is one.
    kelva_base::Error to_error() const {
        return kelva_base::Error(text(), {}, line_ == 0 ? std::nullopt : std::optional(kelva_base::Position{line_, column_}));
    }

    bool operator==(const Error&) const = default;

private:
    std::string message_;
    std::uint64_t line_ = 0;
    std::uint64_t column_ = 0;
};

template <class T>
using Result = kelva_base::BasicResult<T, Error>;

// A JSON number with its class.
struct Number {
    enum class Kind : std::uint8_t { U64, I64, F64 };
    Kind kind = Kind::U64;
    union {
        std::uint64_t u;
        std::int64_t i;
        double f;
    };
    Number() : u(0) {}
    static Number from_u64(std::uint64_t v) { Number n; n.kind = Kind::U64; n.u = v; return n; }
    static Number from_i64(std::int64_t v) { Number n; n.kind = Kind::I64; n.i = v; return n; }
    static Number from_f64(double v) { Number n; n.kind = Kind::F64; n.f = v; return n; }
    double as_double() const {
        return kind == Kind::F64 ? f : kind == Kind::U64 ? static_cast<double>(u) : static_cast<double>(i);
    }
    bool operator==(const Number& o) const;
};

namespace detail {
inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace detail

// A text held by a value tree: a string value or a member's key. Up to 16
// bytes are held inline; a longer one is a heap copy, or views bytes that live
// elsewhere: a declared name (static storage, shared by copies) or a copy in a
// tree's arena (see Value). Texts are limited to 4 GiB - 1 bytes.
class Text {
public:
    enum class Hold : std::uint8_t { Static, Inline, Arena, Heap };
    static constexpr std::size_t kInline = 16;

    // Never a null pointer, even when empty: byte copies take data() as it is.
    Text() { p_ = ""; }
    // A copy of its own (inline or on the heap).
    Text(std::string_view s) { copy_from(s.data(), s.size(), nullptr); }
    Text(const std::string& s) : Text(std::string_view(s)) {}
    Text(const char* s) : Text(std::string_view(s)) {}
    // A copy inline or in `arena` (on the heap when that is the default resource).
    Text(std::string_view s, std::pmr::memory_resource* arena) { copy_from(s.data(), s.size(), arena); }
    // A view of bytes in static storage (declared names): never copied.
    [[gnu::always_inline]] static Text name(std::string_view s) { return Text(s.data() ? s.data() : "", checked_size(s.size())); }

    // A text's bytes are copied only when held inline: copying the whole union
    // after a pointer was just stored would stall on the partial store.
    Text(const Text& o) : size_(o.size_), hold_(o.hold_) {
        if (o.hold_ == Hold::Inline) std::memcpy(local_, o.local_, kInline);
        else if (o.hold_ == Hold::Static) p_ = o.p_;
        else copy_from(o.p_, o.size_, nullptr);
    }
    Text(Text&& o) noexcept : size_(o.size_), hold_(o.hold_) {
        if (o.hold_ == Hold::Inline) std::memcpy(local_, o.local_, kInline);
        else p_ = o.p_;
        // Only a heap copy needs its source emptied (the others free nothing).
        if (o.hold_ == Hold::Heap) o.release();
    }
    Text& operator=(const Text& o) {
        if (this != &o) {
            Text t(o);
            swap(t);
        }
        return *this;
    }
    Text& operator=(Text&& o) noexcept {
        if (this != &o) {
            Text t(std::move(o));
            swap(t);
        }
        return *this;
    }
    ~Text() {
        if (hold_ == Hold::Heap) delete[] p_;
    }
    void swap(Text& o) noexcept {
        Text held(std::move(o));
        o.take(std::move(*this));
        take(std::move(held));
    }

    const char* data() const { return hold_ == Hold::Inline ? local_ : p_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return size_ == 0; }
    Hold hold() const { return hold_; }

    friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const Text& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend auto operator<=>(const Text& a, const Text& b) { return a.view() <=> b.view(); }
    friend auto operator<=>(const Text& a, std::string_view b) { return a.view() <=> b; }

private:
    static std::uint32_t checked_size(std::size_t n) {
        if (n > UINT32_MAX) [[unlikely]] too_long();
        return static_cast<std::uint32_t>(n);
    }
    [[noreturn]] static void too_long();
    // A view of static bytes.
    Text(const char* p, std::uint32_t size) : size_(size) { p_ = p; }
    void copy_from(const char* s, std::size_t n, std::pmr::memory_resource* arena);
    void release() {
        p_ = "";
        size_ = 0;
        hold_ = Hold::Static;
    }
    // Takes the bytes of `o`, which holds nothing afterwards; this holds nothing before.
    void take(Text&& o) noexcept {
        size_ = o.size_;
        hold_ = o.hold_;
        if (o.hold_ == Hold::Inline) std::memcpy(local_, o.local_, kInline);
        else p_ = o.p_;
        o.release();
    }

    union {
        const char* p_;
        char local_[kInline];
    };
    std::uint32_t size_ = 0;
    Hold hold_ = Hold::Static;
};

// A free JSON value. Objects keep their members in a vector: in insertion (or
// document) order, unless the value came from a reader that sorts them.
// Arrays, member lists and texts take their storage from a memory resource:
// the heap unless a builder was handed an arena (a short-lived tree of many
// small objects then costs no allocation per object); keys and strings that
// are declared names view them and take no storage at all. A copy always
// lives on the heap; a move keeps the storage where it is, so an arena must
// outlive every tree built in it.
class Value {
public:
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
    using Array = std::pmr::vector<Value>;
    using Member = std::pair<Text, Value>;
    using Object = std::pmr::vector<Member>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(Number n) : v_(n) {}
    Value(int v) : v_(v < 0 ? Number::from_i64(v) : Number::from_u64(static_cast<std::uint64_t>(v))) {}
    Value(std::int64_t v) : v_(v < 0 ? Number::from_i64(v) : Number::from_u64(static_cast<std::uint64_t>(v))) {}
    Value(std::uint64_t v) : v_(Number::from_u64(v)) {}
    Value(std::uint32_t v) : v_(Number::from_u64(v)) {}
    Value(double v) : v_(Number::from_f64(v)) {}
    // Single precision is widened exactly to double.
    Value(float v) : v_(Number::from_f64(static_cast<double>(v))) {}
    Value(Text t) : v_(std::move(t)) {}
    Value(const std::string& s) : v_(std::in_place_type<Text>, std::string_view(s)) {}
    Value(std::string_view s) : v_(std::in_place_type<Text>, s) {}
    Value(const char* s) : v_(std::in_place_type<Text>, std::string_view(s)) {}
    // A string copied into `arena`.
    Value(std::string_view s, std::pmr::memory_resource* arena) : v_(std::in_place_type<Text>, s, arena) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}
    // A string viewing a declared name in static storage.
    [[gnu::always_inline]] static Value name(std::string_view s) { return Value(Text::name(s)); }

    static Value array() { return Value(Array{}); }
    static Value object() { return Value(Object{}); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_number() const { return kind() == Kind::Number; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    bool as_bool() const { return std::get<bool>(v_); }
    const Number& as_number() const { return std::get<Number>(v_); }
    std::string_view as_string() const { return std::get<Text>(v_).view(); }
    // Where a string's bytes live.
    Text::Hold string_hold() const { return std::get<Text>(v_).hold(); }
    const Array& as_array() const { return std::get<Array>(v_); }
    Array& as_array() { return std::get<Array>(v_); }
    const Object& as_object() const { return std::get<Object>(v_); }
    Object& as_object() { return std::get<Object>(v_); }

    // Object helpers: set replaces an existing member of that key in place.
    Value& set(std::string_view key, Value value);
    const Value* find(std::string_view key) const;
    // Array helper.
    Value& push(Value value);

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, bool, Number, Text, Array, Object> v_;
};

// A bump arena for short-lived value trees: hands out memory from blocks it
// releases all at once, and frees nothing before. Lighter per allocation than
// the standard monotonic resource (a tree makes one per array and object).
// reset() empties it for the next tree and keeps its largest block, so a run
// of trees built one after another allocates no memory once it has grown.
class TreeArena final : public std::pmr::memory_resource {
public:
    explicit TreeArena(std::size_t first_block) : next_block_(first_block < 4096 ? 4096 : first_block) {}
    TreeArena(const TreeArena&) = delete;
    TreeArena& operator=(const TreeArena&) = delete;
    ~TreeArena() override;

    // Everything handed out before is given up.
    void reset();

    // Set by a builder that put a part of a tree built here on the heap.
    void note_outside() { outside_ = true; }
    bool has_outside() const { return outside_; }

private:
    void* do_allocate(std::size_t bytes, std::size_t align) override {
        const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cur_) + (align - 1)) & ~(std::uintptr_t{align} - 1);
        if (at + bytes <= reinterpret_cast<std::uintptr_t>(end_) && cur_) {
            cur_ = reinterpret_cast<char*>(at + bytes);
            return reinterpret_cast<void*>(at);
        }
        return grow(bytes, align);
    }
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
    void* grow(std::size_t bytes, std::size_t align);

    struct Block {
        Block* previous;
        std::size_t size;
    };
    Block* blocks_ = nullptr;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    std::size_t next_block_;
    bool outside_ = false;
};

// Sorts every object of the tree by the bytes of its keys; of repeated keys the last is kept.
void sort_members(Value& value);

// Float text: shortest round-trip digits. f32 uses plain notation for decimal
// exponents -6..12, f64 for -5..15; otherwise d[.ddd]e(+|-)N. Whole numbers in
// plain notation end in ".0". Non-finite values become "null".
void append_f32(std::string& out, float value);
void append_f64(std::string& out, double value);
void append_u64(std::string& out, std::uint64_t value);
void append_i64(std::string& out, std::int64_t value);
// A JSON string with quotes; " and \ escaped, b f n r t by name, other bytes
// below 0x20 as \u00xx, everything else copied.
void append_string(std::string& out, std::string_view text);
// Base64 of a byte list, standard alphabet, no trailing '=': 3 bytes give 4
// characters, a tail of 2 bytes 3 characters, a tail of 1 byte 2 characters.
void append_base64(std::string& out, std::span<const std::uint8_t> bytes);

class Writer {
public:
    enum class Style : std::uint8_t { Compact, Pretty };
    explicit Writer(Style style = Style::Compact) : style_(style) {}

    void null() { before_value(); put("null", 4); }
    void boolean(bool b) { before_value(); b ? put("true", 4) : put("false", 5); }
    void u64(std::uint64_t v);
    void i64(std::int64_t v);
    void f32(float v);
    void f64(double v);
    void number(const Number& n);
    void string(std::string_view s) { before_value(); put_string(s); }
    // A byte list as one string of base64 text (the alphabet needs no escapes).
    void base64(std::span<const std::uint8_t> bytes);
    // An array of numbers, written in one run (each as u64/i64/f32 would write it).
    template <class N>
    void numbers(std::span<const N> values);
    // Appends text that is already one JSON value.
    void raw_value(std::string_view json) { before_value(); put(json.data(), json.size()); }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view k);
    // A key whose bytes need no escapes (record field names).
    void plain_key(std::string_view k);
    // A key already written out with its quotes and colon (`"name":`), needing no escapes.
    template <std::size_t N>
    void quoted_key(const std::array<char, N>& quoted) {
        if (style_ != Style::Compact) return key(std::string_view(quoted.data() + 1, N - 3));
        char* o = room(N + 1);
        if (!first_) *o++ = ',';
        std::memcpy(o, quoted.data(), N);
        len_ = static_cast<std::size_t>(o + N - buf_.data());
        first_ = false;
        after_key_ = true;
    }

    // Room for n more bytes of text, so that a known size grows the buffer once.
    void reserve(std::size_t n) {
        if (buf_.size() - len_ < n) resize_buffer(len_ + n);
    }
    std::string_view out() const { return {buf_.data(), len_}; }
    std::string take() {
        buf_.resize(len_);
        len_ = 0;
        return std::move(buf_);
    }

    // Strict floats: a non-finite float is still written as null, but the first
    // one is remembered with the record and field being written, so that a
    // caller can refuse text its own reader would refuse.
    void set_strict_floats(bool strict) { strict_floats_ = strict; }
    void set_context(std::string_view record, std::string_view field) {
        context_record_ = record;
        context_field_ = field;
    }
    std::pair<std::string_view, std::string_view> context() const { return {context_record_, context_field_}; }
    void note_non_finite();
    // "{Record} field `{field}` holds a non-finite float", or empty.
    const std::string& refused() const { return refused_; }

private:
    // The text so far is buf_[0, len_); the rest of buf_ is room to write into,
    // so that a value is written with one capacity check, not one per byte.
    char* room(std::size_t n) {
        if (buf_.size() - len_ < n) grow(n);
        return buf_.data() + len_;
    }
    void grow(std::size_t n);
    void resize_buffer(std::size_t size);
    void put(const char* s, std::size_t n) {
        std::memcpy(room(n), s, n);
        len_ += n;
    }
    void put(char c) {
        *room(1) = c;
        ++len_;
    }
    void put_string(std::string_view text);
    void before_value() {
        if (after_key_) {
            after_key_ = false;
        } else if (depth_ > 0) {
            separator();
        }
        first_ = false;
    }
    void separator() {
        if (style_ != Style::Compact) return pretty_separator();
        if (!first_) put(',');
    }
    void pretty_separator();
    // Room for a scalar of at most n bytes, its separator already written.
    char* value_room(std::size_t n) {
        if (style_ != Style::Compact) {
            before_value();
            return room(n);
        }
        char* o = room(n + 1);
        if (after_key_) {
            after_key_ = false;
        } else if (depth_ > 0 && !first_) {
            *o++ = ',';
            ++len_;
        }
        first_ = false;
        return o;
    }
    void open(char c) {
        before_value();
        put(c);
        ++depth_;
        first_ = true;
    }
    void close(char c);

    std::string buf_;
    std::size_t len_ = 0;
    Style style_;
    bool first_ = true;
    bool after_key_ = false;
    bool strict_floats_ = false;
    std::uint32_t depth_ = 0;
    std::string_view context_record_;
    std::string_view context_field_;
    std::string refused_;
};

// Writes a free value; objects in their stored order.
void write_value(Writer& w, const Value& value);
// Writes a free value with every object's members in byte order of their keys
// (a repeated key: the last one). The form of control replies.
void write_sorted(Writer& w, const Value& value);
std::string to_compact(const Value& value);
std::string to_sorted(const Value& value);
std::string to_pretty(const Value& value);

// Describes a value for the "invalid type: {found}" part of an error.
std::string describe_number(const Number& n);
std::string describe_string(std::string_view s);

// The streaming pull reader. The typed layer (json_record.hpp) is built on it;
// use it directly only for hand-written readers.
class Reader {
public:
    explicit Reader(std::string_view input)
        : begin_(input.data()), p_(input.data()), end_(input.data() + input.size()) {}

    // ---- whitespace and peeking
    void skip_ws() {
        while (p_ < end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
                ++p_;
            } else {
                break;
            }
        }
    }
    // The next non-whitespace byte, or -1 at the end of the input.
    int peek() {
        skip_ws();
        return p_ < end_ ? static_cast<unsigned char>(*p_) : -1;
    }
    // Like peek, but the end of the input fails with "EOF while parsing a value".
    bool peek_value(int& c) {
        c = peek();
        if (c < 0) return fail_peek("EOF while parsing a value");
        return true;
    }
    void advance() { ++p_; }

    // ---- scalars (the reader stands at the value's first byte, already peeked)
    bool parse_number(Number& out);
    // Fast paths for plain numbers. They return false, consuming nothing, for
    // anything unusual (exponents, long digit runs, bad syntax), which the caller
    // then reads with parse_number for the exact result and error.
    bool fast_double(double& out) {
        const char* p = p_;
        const char* const end = end_;
        bool negative = *p == '-';
        if (negative) ++p;
        if (p == end) return false;
        std::uint64_t sig = 0;
        int digits = 0;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
                sig = sig * 10 + static_cast<std::uint64_t>(*p - '0');
                ++p;
                ++digits;
            }
            if (digits == 0 || digits > 15) return false;
        }
        int exp10 = 0;
        if (p < end && *p == '.') {
            ++p;
            const char* frac = p;
            while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
                sig = sig * 10 + static_cast<std::uint64_t>(*p - '0');
                ++p;
            }
            exp10 = static_cast<int>(frac - p);
            if (exp10 == 0 || p - frac + digits > 15 || exp10 < -22) return false;
        }
        if (p < end && (static_cast<unsigned char>(*p - '0') < 10 || *p == 'e' || *p == 'E')) return false;
        double d = static_cast<double>(sig);
        if (exp10 < 0) d /= detail::kPow10[-exp10];
        out = negative ? -d : d;
        p_ = p;
        return true;
    }
    bool fast_u64(std::uint64_t& out) {
        const char* p = p_;
        const char* const end = end_;
        std::uint64_t v = 0;
        int digits = 0;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
            v = v * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
            ++digits;
        }
        if (digits == 0 || digits > 19 || (digits > 1 && *p_ == '0')) return false;
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E')) return false;
        out = v;
        p_ = p;
        return true;
    }
    // Reads a string (at its opening quote); the view lives until the next string read.
    bool parse_string(std::string_view& out);
    // After the first letter has been consumed: the rest of a literal.
    bool parse_ident(const char* rest);
    bool parse_null() { ++p_; return parse_ident("ull"); }

    // ---- containers
    // At '[' or '{': spends one nesting unit and consumes the bracket.
    bool enter() {
        if (--remaining_ == 0) return fail_peek("recursion limit exceeded");
        ++p_;
        return true;
    }
    void leave() { ++remaining_; }
    // Array iteration: `first` starts true; `has` tells whether an element follows.
    bool next_element(bool& first, bool& has);
    // Closes an array whose reader has taken what it wanted (surplus: "trailing characters").
    bool end_array();
    // Object iteration: reads the next key, or sets has = false at '}'.
    bool next_key(bool& first, bool& has, std::string_view& key) {
        if (!next_member(first, has)) return false;
        return !has || parse_string(key);
    }
    // Like next_key, but stops at the key's opening quote (for keys read in place).
    bool next_member(bool& first, bool& has);
    // The byte at the read position without skipping whitespace, or -1.
    int peek_raw() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
    bool colon();
    bool end_object();

    // Skips one value of any kind and depth without spending nesting units.
    bool skip_value();
    // Reads one value into a tree; sorted: objects sorted with last-wins, else
    // document order with repeated keys kept.
    bool read_value(Value& out, bool sorted);
    // After the top value: only whitespace may follow.
    bool finish();

    // ---- errors
    // At the next (peeked) byte; at the end of the input, its last byte.
    bool fail_peek(std::string message) { return fail_at(static_cast<std::size_t>(p_ - begin_) + 1, std::move(message)); }
    // At the last consumed byte.
    bool fail_here(std::string message) { return fail_at(static_cast<std::size_t>(p_ - begin_), std::move(message)); }
    // Type errors: consumes the offending value to describe it, then fails with
    // "invalid type: {found}, expected {expected}" at its last byte.
    bool fail_invalid_type(std::string_view expected);
    bool failed() const { return failed_; }
    // An error raised elsewhere (a buffered read) takes the current position when it has none.
    bool fail_with(Error error);
    Error error() const;

    // A place to come back to: reading from it again forgets any error raised since
    // (for readers that try a quick road first and fall back to an exact one).
    struct Mark {
        const char* p;
        std::uint8_t nesting;
    };
    Mark mark() const { return {p_, remaining_}; }
    void rewind(const Mark& m) {
        p_ = m.p;
        remaining_ = m.nesting;
        failed_ = false;
        error_message_.clear();
        error_index_ = 0;
        error_positioned_ = false;
        given_line_ = 0;
        given_column_ = 0;
    }
    // Nesting units left: a container opened at depth d (1 = outermost from here)
    // is refused unless d < nesting_left().
    std::uint8_t nesting_left() const { return remaining_; }

    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    bool at_end() const { return p_ >= end_; }
    std::string_view input() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }

private:
    bool fail_at(std::size_t index, std::string message);
    bool parse_escape();
    bool parse_hex4(std::uint32_t& out);
    bool utf8_sequence();
    bool float_from_text(const char* start, bool negative, Number& out, bool scanned = false);
    bool float_tail(const char* start, bool negative, std::uint64_t sig, Number& out);
    bool skip_number();
    bool scan_fraction_and_exponent(const char* cut);
    bool read_value_impl(Value& out, bool sorted);

    const char* begin_;
    const char* p_;
    const char* end_;
    std::uint8_t remaining_ = 128;
    bool failed_ = false;
    std::string scratch_;
    std::string error_message_;
    std::size_t error_index_ = 0;
    bool error_positioned_ = false;
    std::uint64_t given_line_ = 0;
    std::uint64_t given_column_ = 0;
    std::vector<char> skip_stack_;
};

inline bool Reader::next_element(bool& first, bool& has) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing a list");
    if (c == ']') {
        has = false;
        return true;
    }
    if (first) {
        first = false;
        has = true;
        return true;
    }
    if (c != ',') return fail_peek("expected `,` or `]`");
    ++p_;
    c = peek();
    if (c == ']') return fail_peek("trailing comma");
    if (c < 0) return fail_peek("EOF while parsing a value");
    has = true;
    return true;
}

inline bool Reader::next_member(bool& first, bool& has) {
    int c = peek();
    if (c < 0) return fail_peek("EOF while parsing an object");
    if (c == '}') {
        has = false;
        return true;
    }
    if (first) {
        first = false;
    } else {
        if (c != ',') return fail_peek("expected `,` or `}`");
        ++p_;
        c = peek();
    }
    if (c == '"') {
        has = true;
        return true;
    }
    if (c == '}') return fail_peek("trailing comma");
    if (c < 0) return fail_peek("EOF while parsing a value");
    return fail_peek("key must be a string");
}

inline bool Reader::colon() {
    int c = peek();
    if (c == ':') {
        ++p_;
        return true;
    }
    if (c < 0) return fail_peek("EOF while parsing an object");
    return fail_peek("expected `:`");
}

// Reads a whole document as a free value (objects sorted by key, last repeat wins).
Result<Value> parse(std::string_view text);
// Reads a whole document keeping objects in document order with repeated keys.
Result<Value> parse_ordered(std::string_view text);

// Line and column of a byte index as the errors count them (column = bytes
// before the index on its line).
std::pair<std::uint64_t, std::uint64_t> position_of_index(std::string_view input, std::size_t index);

}  // namespace kelva_base::json
