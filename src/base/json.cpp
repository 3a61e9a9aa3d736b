#include "base/json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kelva_base::json {

// ---------------------------------------------------------------- errors

std::string Error::text() const {
    if (line_ == 0) return message_;
    std::string s = message_;
    s += " at line ";
    append_u64(s, line_);
    s += " column ";
    append_u64(s, column_);
    return s;
}

std::pair<std::uint64_t, std::uint64_t> position_of_index(std::string_view input, std::size_t index) {
    index = std::min(index, input.size());
    std::uint64_t line = 1;
    std::size_t line_start = 0;
    const char* base = input.data();
    const char* p = base;
    const char* end = base + index;
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!hit) break;
        p = static_cast<const char*>(hit) + 1;
        ++line;
        line_start = static_cast<std::size_t>(p - base);
    }
    return {line, index - line_start};
}

bool Reader::fail_at(std::size_t index, std::string message) {
    if (failed_) return false;  // the first error is the one reported
    failed_ = true;
    error_message_ = std::move(message);
    error_index_ = std::min(index, static_cast<std::size_t>(end_ - begin_));
    error_positioned_ = true;
    return false;
}

bool Reader::fail_with(Error error) {
    if (failed_) return false;
    if (error.line() != 0) {
        failed_ = true;
        error_message_ = error.message();
        // Keep the given position: recompute nothing, store as a pre-made error.
        error_index_ = 0;
        error_positioned_ = false;
        given_line_ = error.line();
        given_column_ = error.column();
        return false;
    }
    return fail_here(error.message());
}

Error Reader::error() const {
    if (!failed_) return Error();
    if (!error_positioned_) return Error(error_message_, given_line_, given_column_);
    auto [line, column] = position_of_index(input(), error_index_);
    return Error(error_message_, line, column);
}

// ---------------------------------------------------------------- numbers

bool Number::operator==(const Number& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::U64: return u == o.u;
        case Kind::I64: return i == o.i;
        case Kind::F64: return std::memcmp(&f, &o.f, sizeof f) == 0 || f == o.f;
    }
    return false;
}

namespace {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

using detail::kPow10;

}  // namespace

bool Reader::parse_number(Number& out) {
    const char* start = p_;
    const char* p = p_;
    const char* const end = end_;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
        if (p == end) {
            p_ = p;
            return fail_here("EOF while parsing a value");
        }
    }
    std::uint64_t sig = 0;
    if (*p == '0') {
        ++p;
        if (p < end && is_digit(*p)) {
            p_ = p;
            return fail_peek("invalid number");
        }
    } else if (is_digit(*p)) {
        // Nineteen digits always fit 64 bits; a twentieth may.
        const char* limit = end - p > 19 ? p + 19 : end;
        do {
            sig = sig * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        } while (p < limit && is_digit(*p));
        if (p < end && is_digit(*p)) {
            std::uint64_t d = static_cast<std::uint64_t>(*p - '0');
            bool more = p + 1 < end && is_digit(p[1]);
            if (!more && (sig < 1844674407370955161ull || (sig == 1844674407370955161ull && d <= 5))) {
                sig = sig * 10 + d;
                ++p;
            } else {
                // Beyond 64 bits: the number becomes floating.
                while (p < end && is_digit(*p)) ++p;
                p_ = p;
                return float_from_text(start, negative, out);
            }
        }
    } else {
        p_ = p + 1;
        return fail_here("invalid number");
    }
    p_ = p;
    if (p < end && (*p == '.' || *p == 'e' || *p == 'E')) return float_tail(start, negative, sig, out);
    if (!negative) {
        out = Number::from_u64(sig);
    } else if (sig == 0) {
        out = Number::from_f64(-0.0);
    } else if (sig <= (1ull << 63)) {
        out = Number::from_i64(static_cast<std::int64_t>(~sig + 1));
    } else {
        out = Number::from_f64(-static_cast<double>(sig));
    }
    return true;
}

// The integer digits (fitting 64 bits) are consumed: reads the fraction and
// exponent in one pass, converting exactly when a single rounding suffices.
bool Reader::float_tail(const char* start, bool negative, std::uint64_t sig, Number& out) {
    const char* p = p_;
    std::ptrdiff_t int_digits = p - start - (negative ? 1 : 0);
    int sig_digits = sig == 0 ? 0 : static_cast<int>(int_digits);
    bool exact = int_digits <= 19;
    long exp10 = 0;
    if (*p == '.') {
        ++p;
        if (p == end_) {
            p_ = p;
            return fail_peek("EOF while parsing a value");
        }
        if (!is_digit(*p)) {
            p_ = p;
            return fail_peek("invalid number");
        }
        do {
            unsigned d = static_cast<unsigned>(*p - '0');
            if (sig_digits < 19) {
                sig = sig * 10 + d;
                if (sig != 0) ++sig_digits;
                --exp10;
            } else if (d != 0) {
                exact = false;
            }
            ++p;
        } while (p < end_ && is_digit(*p));
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
        ++p;
        bool eneg = false;
        if (p < end_ && (*p == '+' || *p == '-')) eneg = (*p++ == '-');
        if (p == end_) {
            p_ = p;
            return fail_here("EOF while parsing a value");
        }
        if (!is_digit(*p)) {
            p_ = p + 1;
            return fail_here("invalid number");
        }
        long e = 0;
        do {
            if (e < 100000000) e = e * 10 + (*p - '0');
            ++p;
        } while (p < end_ && is_digit(*p));
        exp10 += eneg ? -e : e;
    }
    p_ = p;
    if (exact && sig <= (1ull << 53) && exp10 >= -22 && exp10 <= 22) {
        double d = static_cast<double>(sig);
        d = exp10 >= 0 ? d * kPow10[exp10] : d / kPow10[-exp10];
        out = Number::from_f64(negative ? -d : d);
        return true;
    }
    if (exact && sig == 0) {
        out = Number::from_f64(negative ? -0.0 : 0.0);
        return true;
    }
    return float_from_text(start, negative, out, true);
}

// The integer digits are consumed; reads the fraction and exponent, then converts.
bool Reader::float_from_text(const char* start, bool negative, Number& out, bool scanned) {
    if (!scanned && !scan_fraction_and_exponent("EOF while parsing a value")) return false;
    // Fast path: up to 19 significant digits and a small power of ten is exact
    // when the digits fit 53 bits (one correctly rounded operation).
    const char* q = start + (negative ? 1 : 0);
    std::uint64_t m = 0;
    int digits = 0;
    int exp10 = 0;
    bool exact = true;
    for (; q < p_ && is_digit(*q); ++q) {
        if (digits < 19) {
            m = m * 10 + static_cast<std::uint64_t>(*q - '0');
            if (m != 0) ++digits;
        } else {
            exact = false;
            break;
        }
    }
    if (exact && q < p_ && *q == '.') {
        ++q;
        for (; q < p_ && is_digit(*q); ++q) {
            if (digits < 19) {
                m = m * 10 + static_cast<std::uint64_t>(*q - '0');
                if (m != 0) ++digits;
                --exp10;
            } else if (*q != '0') {
                exact = false;
                break;
            }
        }
    }
    if (exact && q < p_ && (*q == 'e' || *q == 'E')) {
        ++q;
        bool eneg = false;
        if (*q == '+' || *q == '-') eneg = (*q++ == '-');
        int e = 0;
        for (; q < p_; ++q) {
            if (e < 100000) e = e * 10 + (*q - '0');
        }
        exp10 += eneg ? -e : e;
    }
    if (exact && m <= (1ull << 53) && exp10 >= -22 && exp10 <= 22) {
        double d = static_cast<double>(m);
        d = exp10 >= 0 ? d * kPow10[exp10] : d / kPow10[-exp10];
        out = Number::from_f64(negative ? -d : d);
        return true;
    }
    double d = 0.0;
    auto res = std::from_chars(start + (negative ? 1 : 0), p_, d);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: decided by the decimal exponent of the first significant digit.
        const char* r = start + (negative ? 1 : 0);
        long magnitude = 0;
        bool seen = false;
        while (r < p_ && *r == '0') ++r;
        for (; r < p_ && is_digit(*r); ++r) {
            seen = true;
            ++magnitude;
        }
        if (seen) {
            --magnitude;
            while (r < p_ && (is_digit(*r) || *r == '.')) ++r;
        } else if (r < p_ && *r == '.') {
            ++r;
            long zeros = 0;
            while (r < p_ && *r == '0') { ++r; ++zeros; }
            if (r < p_ && is_digit(*r)) {
                seen = true;
                magnitude = -(zeros + 1);
            }
            while (r < p_ && is_digit(*r)) ++r;
        }
        long e = 0;
        if (r < p_ && (*r == 'e' || *r == 'E')) {
            ++r;
            bool eneg = false;
            if (*r == '+' || *r == '-') eneg = (*r++ == '-');
            for (; r < p_; ++r)
                if (e < 100000000) e = e * 10 + (*r - '0');
            if (eneg) e = -e;
        }
        if (seen && magnitude + e > 0) return fail_here("number out of range");
        d = 0.0;
    } else if (res.ec != std::errc()) {
        return fail_here("invalid number");
    }
    out = Number::from_f64(negative ? -d : d);
    return true;
}

// After the integer digits: steps over a fraction and an exponent, checking
// their grammar. `cut` is the message for a number cut by the end of the input.
bool Reader::scan_fraction_and_exponent(const char* cut) {
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_) return fail_peek(cut);
        if (!is_digit(*p_)) return fail_peek("invalid number");
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_) return fail_here(cut);
        if (!is_digit(*p_)) {
            ++p_;
            return fail_here("invalid number");
        }
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    return true;
}

// A skipped number is never converted: only its grammar is checked, so no
// range applies, and a number cut short by the end is as invalid as one cut by
// any other byte.
bool Reader::skip_number() {
    if (*p_ == '-') ++p_;
    if (p_ == end_) return fail_here("invalid number");
    if (*p_ == '0') {
        ++p_;
        if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
    } else if (is_digit(*p_)) {
        while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
        ++p_;
        return fail_here("invalid number");
    }
    return scan_fraction_and_exponent("invalid number");
}

// ---------------------------------------------------------------- strings

bool Reader::parse_hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) {
        p_ = end_;
        return fail_here("EOF while parsing a string");
    }
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        char c = *p_++;
        std::uint32_t v;
        if (c >= '0' && c <= '9') v = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = static_cast<std::uint32_t>(c - 'A' + 10);
        else return fail_here("invalid escape");
        n = (n << 4) | v;
    }
    out = n;
    return true;
}

namespace {
void push_utf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
}  // namespace

// After the backslash.
bool Reader::parse_escape() {
    if (p_ == end_) return fail_here("EOF while parsing a string");
    char c = *p_++;
    switch (c) {
        case '"': scratch_.push_back('"'); return true;
        case '\\': scratch_.push_back('\\'); return true;
        case '/': scratch_.push_back('/'); return true;
        case 'b': scratch_.push_back('\b'); return true;
        case 'f': scratch_.push_back('\f'); return true;
        case 'n': scratch_.push_back('\n'); return true;
        case 'r': scratch_.push_back('\r'); return true;
        case 't': scratch_.push_back('\t'); return true;
        case 'u': break;
        default: return fail_here("invalid escape");
    }
    std::uint32_t n = 0;
    if (!parse_hex4(n)) return false;
    if (n >= 0xDC00 && n <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    if (n < 0xD800 || n > 0xDBFF) {
        push_utf8(scratch_, n);
        return true;
    }
    if (p_ == end_) return fail_here("EOF while parsing a string");
    if (*p_ != '\\') {
        ++p_;
        return fail_here("unexpected end of hex escape");
    }
    ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a string");
    if (*p_ != 'u') {
        ++p_;
        return fail_here("unexpected end of hex escape");
    }
    ++p_;
    std::uint32_t n2 = 0;
    if (!parse_hex4(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    push_utf8(scratch_, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
}

// At a byte >= 0x80 inside a string: checks one UTF-8 sequence and steps over it.
bool Reader::utf8_sequence() {
    auto byte = [&](std::ptrdiff_t i) -> unsigned { return static_cast<unsigned char>(p_[i]); };
    unsigned b0 = byte(0);
    std::ptrdiff_t avail = end_ - p_;
    int len;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++p_;
        return fail_here("invalid unicode code point");
    }
    for (int i = 1; i < len; ++i) {
        if (i >= avail) {
            p_ = end_;
            return fail_here("EOF while parsing a string");
        }
        unsigned b = byte(i);
        unsigned l = (i == 1) ? lo : 0x80;
        unsigned h = (i == 1) ? hi : 0xBF;
        if (b < l || b > h) {
            p_ += i + 1;
            return fail_here("invalid unicode code point");
        }
    }
    p_ += len;
    return true;
}

bool Reader::parse_string(std::string_view& out) {
    ++p_;  // opening quote
    const char* run = p_;
    bool escaped = false;
    for (;;) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i slash = _mm_set1_epi8('\\');
        const __m128i limit = _mm_set1_epi8(0x20);
        while (end_ - p_ >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            // Bytes below 0x20 and at or above 0x80 are both "less than 0x20" as signed bytes.
            __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)),
                                           _mm_cmplt_epi8(v, limit));
            int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                p_ += __builtin_ctz(static_cast<unsigned>(mask));
                goto special_byte;
            }
            p_ += 16;
        }
#endif
        while (p_ < end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) goto special_byte;
            ++p_;
        }
        return fail_here("EOF while parsing a string");
    special_byte:
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            if (escaped) {
                scratch_.append(run, p_);
                out = scratch_;
            } else {
                out = std::string_view(run, static_cast<std::size_t>(p_ - run));
            }
            ++p_;
            return true;
        }
        if (c == '\\') {
            if (!escaped) {
                scratch_.clear();
                escaped = true;
            }
            scratch_.append(run, p_);
            ++p_;
            if (!parse_escape()) return false;
            run = p_;
            continue;
        }
        if (c < 0x20) {
            ++p_;
            return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (!utf8_sequence()) return false;
    }
}

bool Reader::parse_ident(const char* rest) {
    for (; *rest; ++rest) {
        if (p_ == end_) return fail_here("EOF while parsing a value");
        if (*p_++ != *rest) return fail_here("expected ident");
    }
    return true;
}

// ---------------------------------------------------------------- containers



bool Reader::end_array() {
    int c = peek();
    if (c == ']') {
        ++p_;
        leave();
        return true;
    }
    if (c == ',') {
        ++p_;
        if (peek() == ']') return fail_peek("trailing comma");
        return fail_peek("trailing characters");
    }
    if (c < 0) return fail_peek("EOF while parsing a list");
    return fail_peek("trailing characters");
}

bool Reader::end_object() {
    int c = peek();
    if (c == '}') {
        ++p_;
        leave();
        return true;
    }
    if (c == ',') return fail_peek("trailing comma");
    if (c < 0) return fail_peek("EOF while parsing an object");
    return fail_peek("trailing characters");
}

bool Reader::finish() {
    if (peek() >= 0) return fail_peek("trailing characters");
    return true;
}

// Iterative: brackets of the skipped value live on skip_stack_, not the call stack.
bool Reader::skip_value() {
    std::vector<char>& stack = skip_stack_;
    const std::size_t base = stack.size();
    std::string_view sv;
    for (;;) {
        // A value must start here.
        int c = peek();
        if (c < 0) return fail_peek("EOF while parsing a value");
        switch (c) {
            case 'n': ++p_; if (!parse_ident("ull")) return false; break;
            case 't': ++p_; if (!parse_ident("rue")) return false; break;
            case 'f': ++p_; if (!parse_ident("alse")) return false; break;
            case '"': if (!parse_string(sv)) return false; break;
            case '[': {
                ++p_;
                int d = peek();
                if (d == ']') {
                    ++p_;
                    break;
                }
                if (d < 0) return fail_peek("EOF while parsing a list");
                stack.push_back('[');
                continue;
            }
            case '{': {
                ++p_;
                int d = peek();
                if (d == '}') {
                    ++p_;
                    break;
                }
                if (d < 0) return fail_peek("EOF while parsing an object");
                if (d != '"') return fail_peek("key must be a string");
                if (!parse_string(sv) || !colon()) return false;
                stack.push_back('{');
                continue;
            }
            default:
                if (c == '-' || is_digit(static_cast<char>(c))) {
                    if (!skip_number()) return false;
                    break;
                }
                return fail_peek("expected value");
        }
        // After a complete value: close containers or move to the next member.
        for (;;) {
            if (stack.size() == base) return true;
            char top = stack.back();
            int d = peek();
            if (top == '[') {
                if (d < 0) return fail_peek("EOF while parsing a list");
                if (d == ']') {
                    ++p_;
                    stack.pop_back();
                    continue;
                }
                if (d != ',') return fail_peek("expected `,` or `]`");
                ++p_;
                d = peek();
                if (d == ']') return fail_peek("trailing comma");
                if (d < 0) return fail_peek("EOF while parsing a value");
                break;
            }
            if (d < 0) return fail_peek("EOF while parsing an object");
            if (d == '}') {
                ++p_;
                stack.pop_back();
                continue;
            }
            if (d != ',') return fail_peek("expected `,` or `}`");
            ++p_;
            d = peek();
            if (d == '}') return fail_peek("trailing comma");
            if (d < 0) return fail_peek("EOF while parsing a value");
            if (d != '"') return fail_peek("key must be a string");
            if (!parse_string(sv) || !colon()) return false;
            break;
        }
    }
}

bool Reader::read_value(Value& out, bool sorted) {
    bool ok = read_value_impl(out, sorted);
    if (!ok) skip_stack_.clear();
    return ok;
}

namespace {
void sort_object(Value::Object& members) {
    std::stable_sort(members.begin(), members.end(),
                     [](const Value::Member& a, const Value::Member& b) { return a.first < b.first; });
    // Of equal keys the last (document order) wins.
    std::size_t w = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        if (w != i) members[w] = std::move(members[i]);
        ++w;
    }
    members.resize(w);
}
}  // namespace

bool Reader::read_value_impl(Value& out, bool sorted) {
    int c;
    if (!peek_value(c)) return false;
    switch (c) {
        case 'n': ++p_; if (!parse_ident("ull")) return false; out = Value(); return true;
        case 't': ++p_; if (!parse_ident("rue")) return false; out = Value(true); return true;
        case 'f': ++p_; if (!parse_ident("alse")) return false; out = Value(false); return true;
        case '"': {
            std::string_view s;
            if (!parse_string(s)) return false;
            out = Value(s);
            return true;
        }
        case '[': {
            if (!enter()) return false;
            Value::Array items;
            bool first = true;
            for (;;) {
                bool has = false;
                if (!next_element(first, has)) return false;
                if (!has) break;
                items.emplace_back();
                if (!read_value_impl(items.back(), sorted)) return false;
            }
            if (!end_array()) return false;
            out = Value(std::move(items));
            return true;
        }
        case '{': {
            if (!enter()) return false;
            Value::Object members;
            bool first = true;
            for (;;) {
                bool has = false;
                std::string_view key;
                if (!next_key(first, has, key)) return false;
                if (!has) break;
                members.emplace_back(Text(key), Value());
                if (!colon() || !read_value_impl(members.back().second, sorted)) return false;
            }
            if (!end_object()) return false;
            if (sorted) sort_object(members);
            out = Value(std::move(members));
            return true;
        }
        default:
            if (c == '-' || is_digit(static_cast<char>(c))) {
                Number n;
                if (!parse_number(n)) return false;
                out = Value(n);
                return true;
            }
            return fail_peek("expected value");
    }
}

bool Reader::fail_invalid_type(std::string_view expected) {
    int c = peek();
    std::string found;
    std::string_view sv;
    Number n;
    switch (c) {
        case 'n': ++p_; if (!parse_ident("ull")) return false; found = "null"; break;
        case 't': ++p_; if (!parse_ident("rue")) return false; found = "boolean `true`"; break;
        case 'f': ++p_; if (!parse_ident("alse")) return false; found = "boolean `false`"; break;
        case '"': if (!parse_string(sv)) return false; found = describe_string(sv); break;
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (c == '-' || (c >= 0 && is_digit(static_cast<char>(c)))) {
                if (!parse_number(n)) return false;
                found = describe_number(n);
                break;
            }
            return fail_peek("expected value");
    }
    std::string msg = "invalid type: ";
    msg += found;
    msg += ", expected ";
    msg += expected;
    return fail_here(std::move(msg));
}

Result<Value> parse(std::string_view text) {
    Reader r(text);
    Value v;
    if (!r.read_value(v, true) || !r.finish()) return r.error();
    return v;
}

Result<Value> parse_ordered(std::string_view text) {
    Reader r(text);
    Value v;
    if (!r.read_value(v, false) || !r.finish()) return r.error();
    return v;
}

// ---------------------------------------------------------------- values

void Text::too_long() {
    // As long a text as no reader accepts; the standard containers refuse such sizes alike.
    throw std::length_error("JSON text of 4 GiB or more");
}

void Text::copy_from(const char* s, std::size_t n, std::pmr::memory_resource* arena) {
    size_ = checked_size(n);
    if (n <= kInline) {
        hold_ = Hold::Inline;
        if (n > 0) std::memcpy(local_, s, n);
        return;
    }
    char* p = nullptr;
    if (arena && arena != std::pmr::get_default_resource()) {
        p = static_cast<char*>(arena->allocate(n, 1));
        hold_ = Hold::Arena;
    } else {
        p = new char[n];
        hold_ = Hold::Heap;
    }
    std::memcpy(p, s, n);
    p_ = p;
}

TreeArena::~TreeArena() {
    while (blocks_) {
        Block* previous = blocks_->previous;
        ::operator delete(static_cast<void*>(blocks_));
        blocks_ = previous;
    }
}

void TreeArena::reset() {
    outside_ = false;
    if (!blocks_) return;
    // The newest block is the largest.
    while (Block* older = blocks_->previous) {
        blocks_->previous = older->previous;
        ::operator delete(static_cast<void*>(older));
    }
    cur_ = reinterpret_cast<char*>(blocks_) + sizeof(Block);
    end_ = reinterpret_cast<char*>(blocks_) + blocks_->size;
}

void* TreeArena::grow(std::size_t bytes, std::size_t align) {
    // A block holds its link, then the request at its alignment; later blocks double.
    const std::size_t need = sizeof(Block) + bytes + align;
    std::size_t size = next_block_;
    while (size < need) size *= 2;
    next_block_ = size * 2;
    auto* block = static_cast<Block*>(::operator new(size));
    block->previous = blocks_;
    block->size = size;
    blocks_ = block;
    cur_ = reinterpret_cast<char*>(block) + sizeof(Block);
    end_ = reinterpret_cast<char*>(block) + size;
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cur_) + (align - 1)) & ~(std::uintptr_t{align} - 1);
    cur_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
}

Value& Value::set(std::string_view key, Value value) {
    Object& o = as_object();
    for (auto& m : o) {
        if (m.first == key) {
            m.second = std::move(value);
            return m.second;
        }
    }
    o.emplace_back(Text(key, o.get_allocator().resource()), std::move(value));
    return o.back().second;
}

const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const Object& o = as_object();
    // The last of repeated keys is the one that counts.
    for (auto it = o.rbegin(); it != o.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

Value& Value::push(Value value) {
    Array& a = as_array();
    a.push_back(std::move(value));
    return a.back();
}

void sort_members(Value& value) {
    if (value.is_array()) {
        for (auto& v : value.as_array()) sort_members(v);
    } else if (value.is_object()) {
        sort_object(value.as_object());
        for (auto& m : value.as_object()) sort_members(m.second);
    }
}

// ---------------------------------------------------------------- number text

namespace {

__extension__ using u128 = unsigned __int128;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPow10Int[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

inline int digit_count(std::uint64_t v) {
    // floor(log10) from the bit length, corrected by one comparison (v | 1 keeps 0 at one digit).
    const std::uint64_t w = v | 1;
    const int t = ((64 - __builtin_clzll(w)) * 1233) >> 12;
    return t - (w < kPow10Int[t] ? 1 : 0) + 1;
}

// Writes the n decimal digits of v (n = digit_count(v)) at o, two at a time.
inline void write_digits(char* o, std::uint64_t v, int n) {
    char* p = o + n;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) std::memcpy(p - 2, kDigitPairs + 2 * v, 2);
    else p[-1] = static_cast<char>('0' + v);
}

// 0..999 as text, left-aligned in four bytes.
constexpr auto kSmallNumbers = [] {
    std::array<std::array<char, 4>, 1000> t{};
    for (int v = 0; v < 1000; ++v) {
        int i = 0;
        if (v >= 100) t[static_cast<std::size_t>(v)][static_cast<std::size_t>(i++)] = static_cast<char>('0' + v / 100);
        if (v >= 10) t[static_cast<std::size_t>(v)][static_cast<std::size_t>(i++)] = static_cast<char>('0' + v / 10 % 10);
        t[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    }
    return t;
}();

// Writes up to 20 bytes from o.
inline char* write_u64(char* o, std::uint64_t v) {
    // Small numbers (bytes, counts, indices) are the common case: one copy, no branch on their length.
    if (v < 1000) {
        std::memcpy(o, kSmallNumbers[v].data(), 4);
        return o + 1 + (v >= 10) + (v >= 100);
    }
    const int n = digit_count(v);
    write_digits(o, v, n);
    return o + n;
}

inline char* write_i64(char* o, std::int64_t v) {
    if (v >= 0) return write_u64(o, static_cast<std::uint64_t>(v));
    *o++ = '-';
    return write_u64(o, ~static_cast<std::uint64_t>(v) + 1);
}

// What the float writers may touch past their start (see lay_out).
constexpr std::size_t kFloatRoom = 48;

// A float's text before layout: value = digits × 10^(exp - count + 1), with no
// trailing zero in digits (unless it is 0).
struct Digits {
    bool negative = false;
    std::uint64_t digits = 0;
    int count = 1;
    int exp = 0;  // decimal exponent of the first digit
};

Digits make_digits(bool negative, std::uint64_t digits, int exp10) {
    if (digits != 0)
        while (digits % 10 == 0) {
            digits /= 10;
            ++exp10;
        }
    Digits d;
    d.negative = negative;
    d.digits = digits;
    d.count = digit_count(digits);
    d.exp = exp10 + d.count - 1;
    return d;
}

// Reads to_chars' scientific form ("-d.ddde+XX", at most 17 digits).
Digits split_scientific(const char* first, const char* last) {
    const char* p = first;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    int count = 0;
    for (; p < last && *p != 'e'; ++p) {
        if (*p == '.') continue;
        m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        ++count;
    }
    int exp = 0;
    if (p < last) {
        ++p;  // 'e'
        bool neg = *p++ == '-';
        for (; p < last; ++p) exp = exp * 10 + (*p - '0');
        if (neg) exp = -exp;
    }
    return make_digits(negative, m, exp - (count - 1));
}

// Writes v's digits as `whole` digits, a point and `frac` digits, from the
// right: every byte is stored once and never read back.
char* write_with_point(char* o, std::uint64_t v, int whole, int frac) {
    char* const end = o + whole + 1 + frac;
    char* p = end;
    for (; frac >= 2; frac -= 2) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (frac == 1) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    *--p = '.';
    write_digits(o, v, whole);
    return end;
}

// Plain notation for first-digit exponents plain_lo..plain_hi (plain_lo >= -7,
// plain_hi < 16; whole numbers end in ".0"), else d[.ddd]e(+|-)N. At most 25
// bytes of text; up to 34 bytes from o may be touched. `digits(at)` writes the
// digits at `at`, `pointed(at, whole)` writes them with a point after `whole`
// of them (0 < whole < count); both return the end.
template <class Plain, class Pointed>
char* lay_out_with(char* o, const Digits& d, int plain_lo, int plain_hi, const Plain& digits, const Pointed& pointed) {
    if (d.negative) *o++ = '-';
    const int nd = d.count;
    const int exp = d.exp;
    if (exp >= 0 && exp <= plain_hi) {
        const int whole = exp + 1;
        if (nd > whole) return pointed(o, whole);
        digits(o);
        std::memcpy(o + nd, "0000000000000000", 16);
        o += whole;
        o[0] = '.';
        o[1] = '0';
        return o + 2;
    }
    if (exp < 0 && exp >= plain_lo) {
        std::memcpy(o, "0.000000", 8);
        return digits(o + 1 - exp);
    }
    o = nd > 1 ? pointed(o, 1) : digits(o);
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    return write_u64(o, static_cast<std::uint64_t>(exp < 0 ? -exp : exp));
}

// Any count of digits (up to 17).
char* lay_out(char* o, const Digits& d, int plain_lo, int plain_hi) {
    return lay_out_with(
        o, d, plain_lo, plain_hi,
        [&](char* at) {
            write_digits(at, d.digits, d.count);
            return at + d.count;
        },
        [&](char* at, int whole) { return write_with_point(at, d.digits, whole, d.count - whole); });
}

// Eight decimal digits of v < 10^8, zero-padded, the first in the lowest byte:
// the halves, quarters and single digits split in parallel lanes of one word.
inline std::uint64_t eight_digits(std::uint32_t v) {
    std::uint64_t x = (v / 10000) | (std::uint64_t{v % 10000} << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;
    x = tens | ((x - tens * 10) << 8);
    return x | 0x3030303030303030ull;
}

// Up to nine digits (every shortest single-precision text): the digits are made
// eight at a time in one word and stored whole; the point goes between two
// stores. Nothing is read back.
char* lay_out_short(char* o, const Digits& d, int plain_lo, int plain_hi) {
    const auto v = static_cast<std::uint32_t>(d.digits);
    const int nd = d.count;
    // The first min(nd, 8) digits, first in the lowest byte; a ninth one apart.
    const std::uint64_t head = nd <= 8 ? eight_digits(v) >> (8 * (8 - nd)) : eight_digits(v / 10);
    const char ninth = static_cast<char>('0' + v % 10);
    return lay_out_with(
        o, d, plain_lo, plain_hi,
        [&](char* at) {
            std::memcpy(at, &head, 8);
            if (nd == 9) at[8] = ninth;
            return at + nd;
        },
        [&](char* at, int whole) {
            const std::uint64_t rest = head >> (8 * whole);
            std::memcpy(at, &head, 8);
            std::memcpy(at + whole + 1, &rest, 8);
            at[whole] = '.';
            if (nd == 9) at[9] = ninth;
            return at + nd + 1;
        });
}

// ---- shortest single-precision digits, computed directly
//
// The float's rounding interval is scaled by a power of ten held in 64 bits and
// rounded to odd, which keeps every comparison with the candidate digits exact
// (the Schubfach method). The candidates are the shortest decimals inside the
// interval; of two, the nearer wins, a tie goes to the even one.

constexpr int kQMin = -149;             // exponent of the smallest subnormal
constexpr std::uint64_t kCMin = 1u << 23;  // the hidden bit

// floor(log10(2^q)), floor(log10(3/4 · 2^q)), floor(log2(10^e)): exact over the float range.
constexpr int floor_log10_pow2(int q) { return (q * 78913) >> 18; }
constexpr int floor_log10_three_quarters_pow2(int q) { return (q * 78913 - 32938) >> 18; }
constexpr int floor_log2_pow10(int e) { return (e * 1741647) >> 19; }

constexpr int bit_length(u128 v) {
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

// 10^n scaled into [2^62, 2^63), rounded down.
constexpr std::uint64_t scaled_pow10(int n) {
    if (n >= 0) {
        // 10^n = 5^n · 2^n; only the top bits of 5^n matter.
        u128 p = 1;
        for (int i = 0; i < n; ++i) p *= 5;
        const int bits = bit_length(p);
        return static_cast<std::uint64_t>(bits > 63 ? p >> (bits - 63) : p << (63 - bits));
    }
    u128 d = 1;
    for (int i = 0; i < -n; ++i) d *= 10;
    const int bits = bit_length(d);
    // floor(2^(62 + bits) / 10^-n), one quotient bit at a time.
    u128 r = 0;
    std::uint64_t q = 0;
    for (int b = 62 + bits; b >= 0; --b) {
        r = (r << 1) | (b == 62 + bits ? 1u : 0u);
        q <<= 1;
        if (r >= d) {
            r -= d;
            q |= 1;
        }
    }
    return q;
}

constexpr int kPowLo = -floor_log10_pow2(127 - 23);  // n = -k over every float exponent
constexpr int kPowHi = -floor_log10_pow2(kQMin);
constexpr auto kScaledPow10 = [] {
    std::array<std::uint64_t, kPowHi - kPowLo + 1> t{};
    for (int n = kPowLo; n <= kPowHi; ++n) t[static_cast<std::size_t>(n - kPowLo)] = scaled_pow10(n);
    return t;
}();

// g·cp / 2^95, rounded to odd; `fixed` keeps it with 31 fraction bits.
inline std::int64_t round_odd(std::uint64_t g, std::uint64_t cp, std::int64_t& fixed) {
    const auto x1 = static_cast<std::uint64_t>((static_cast<u128>(g) * cp) >> 64);
    fixed = static_cast<std::int64_t>(x1);
    return static_cast<std::int64_t>((x1 >> 31) | (((x1 & 0xFFFFFFFFu) + 0xFFFFFFFFu) >> 32));
}

struct Shortest {
    std::uint64_t digits = 0;
    int exp10 = 0;  // value = digits × 10^exp10
    // The digits lie so close to the middle between the float and a neighbour that
    // the reader's double may land on it and round the other way.
    bool near_midpoint = false;
};

// value = c · 2^q.
Shortest to_decimal(int q, std::uint64_t c) {
    const bool odd = (c & 1) != 0;
    const std::int64_t open = odd ? 1 : 0;  // an odd significand loses ties: its interval is open
    const std::uint64_t cb = c << 2;
    const std::uint64_t cbr = cb + 2;
    std::uint64_t cbl;
    int k;
    if (c != kCMin || q == kQMin) {
        cbl = cb - 2;
        k = floor_log10_pow2(q);
    } else {
        // The gap below a power of two is half the gap above.
        cbl = cb - 1;
        k = floor_log10_three_quarters_pow2(q);
    }
    const int h = q + floor_log2_pow10(-k) + 33;
    const std::uint64_t g = kScaledPow10[static_cast<std::size_t>(-k - kPowLo)] + 1;
    std::int64_t fb, fl, fr;
    const std::int64_t vb = round_odd(g, cb << h, fb);
    const std::int64_t vbl = round_odd(g, cbl << h, fl);
    const std::int64_t vbr = round_odd(g, cbr << h, fr);
    // The candidates are chosen by selects, not branches: which one wins is as
    // good as random.
    const std::int64_t s = vb >> 2;
    const std::int64_t t = s + 1;
    const std::int64_t cmp = vb - ((s + t) << 1);
    std::int64_t d = cmp < 0 || (cmp == 0 && (s & 1) == 0) ? s : t;
    const bool uin = vbl + open <= s << 2;
    const bool win = (t << 2) + open <= vbr;
    d = uin != win ? (uin ? s : t) : d;
    // One digit fewer: the interval holds at most one multiple of ten.
    const std::int64_t sp10 = 10 * (s / 10);
    const std::int64_t tp10 = sp10 + 10;
    const bool upin = vbl + open <= sp10 << 2;
    const bool wpin = (tp10 << 2) + open <= vbr;
    const bool shorter = upin != wpin;
    d = shorter ? (upin ? sp10 : tp10) : d;
    // Only an odd significand loses a tie, and only digits within 2^-17 of a scaled
    // midpoint can reach it through double rounding (which needs 2^-23).
    const std::int64_t at = d << 33;
    constexpr std::int64_t reach = std::int64_t{1} << 14;
    const bool near = odd && ((at - fl < reach && fl - at < reach) || (fr - at < reach && at - fr < reach));
    // The shorter candidate's known zero goes at once.
    return Shortest{static_cast<std::uint64_t>(shorter ? d / 10 : d), shorter ? k + 1 : k, near};
}

// Shortest round-trip digits of a finite float, as to_chars gives them.
Shortest shortest_f32(std::uint32_t bits) {
    const std::uint32_t t = bits & 0x7FFFFF;
    const std::uint32_t bq = (bits >> 23) & 0xFF;
    int q = kQMin;  // subnormal: t · 2^-149
    std::uint64_t c = t;
    if (bq != 0) {
        q = static_cast<int>(bq) - 150;
        c = kCMin | t;
        // Whole numbers below 2^24 are their own shortest text.
        if (q < 0 && q > -24 && ((c >> -q) << -q) == c) return Shortest{c >> -q, 0, false};
    } else if (t == 0) {
        return Shortest{};
    }
    return to_decimal(q, c);
}

// Whether the digits read back as `value` through the reader's path: the
// correctly rounded double, then narrowed to single precision.
bool reads_back(const Digits& d, float value) {
    const std::uint64_t m = d.digits;
    const int e10 = d.exp - (d.count - 1);
    double x;
    if (m <= (1ull << 53) && e10 >= -22 && e10 <= 22) {
        x = static_cast<double>(m);
        x = e10 >= 0 ? x * kPow10[e10] : x / kPow10[-e10];
    } else {
        char buf[48];
        char* p = write_u64(buf, m);
        *p++ = 'e';
        p = write_i64(p, e10);
        std::from_chars(buf, p, x);
    }
    const float back = static_cast<float>(d.negative ? -x : x);
    return std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(value);
}

char* write_f32(char* o, float value) {
    if (!std::isfinite(value)) {
        std::memcpy(o, "null", 4);
        return o + 4;
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const Shortest s = shortest_f32(bits);
    Digits d = make_digits((bits >> 31) != 0, s.digits, s.exp10);
    if (s.near_midpoint && !reads_back(d, value)) {
        // The shortest digits fall on a single-precision midpoint once rounded to
        // double (7.038531e-26 does): take the first longer form that reads back.
        char buf[48];
        for (int precision = 1; precision <= 16; ++precision) {
            auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
            d = split_scientific(buf, r.ptr);
            if (reads_back(d, value)) break;
        }
    }
    if constexpr (std::endian::native == std::endian::little) {
        if (d.count <= 9) return lay_out_short(o, d, -6, 12);
    }
    return lay_out(o, d, -6, 12);
}

char* write_f64(char* o, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(o, "null", 4);
        return o + 4;
    }
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return lay_out(o, split_scientific(buf, r.ptr), -5, 15);
}

// How many leading bytes a JSON string can hold as they are.
std::size_t plain_run(const char* p, const char* end) {
    const char* start = p;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i slash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes at or above 0x80 count as negative: mask them out of the "below 0x20" test.
        __m128i low = _mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), _mm_cmplt_epi8(v, space));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)), low));
        if (mask != 0) return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\') break;
    }
    return static_cast<std::size_t>(p - start);
}

// The escape of one byte that cannot stand in a JSON string; returns its length.
std::size_t escape_byte(char* o, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"': std::memcpy(o, "\\\"", 2); return 2;
        case '\\': std::memcpy(o, "\\\\", 2); return 2;
        case '\b': std::memcpy(o, "\\b", 2); return 2;
        case '\f': std::memcpy(o, "\\f", 2); return 2;
        case '\n': std::memcpy(o, "\\n", 2); return 2;
        case '\r': std::memcpy(o, "\\r", 2); return 2;
        case '\t': std::memcpy(o, "\\t", 2); return 2;
        default: {
            const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            std::memcpy(o, esc, 6);
            return 6;
        }
    }
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes (4n + 2) / 3 bytes.
char* write_base64(char* o, std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t g = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        o[0] = kBase64[g >> 18];
        o[1] = kBase64[(g >> 12) & 63];
        o[2] = kBase64[(g >> 6) & 63];
        o[3] = kBase64[g & 63];
        o += 4;
    }
    const std::size_t rest = n - i;
    if (rest == 0) return o;
    std::uint32_t g = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) g |= std::uint32_t{bytes[i + 1]} << 8;
    *o++ = kBase64[g >> 18];
    *o++ = kBase64[(g >> 12) & 63];
    if (rest == 2) *o++ = kBase64[(g >> 6) & 63];
    return o;
}

}  // namespace

void append_f32(std::string& out, float value) {
    char buf[kFloatRoom];
    out.append(buf, write_f32(buf, value));
}

void append_f64(std::string& out, double value) {
    char buf[kFloatRoom];
    out.append(buf, write_f64(buf, value));
}

void append_u64(std::string& out, std::uint64_t value) {
    char buf[24];
    out.append(buf, write_u64(buf, value));
}

void append_i64(std::string& out, std::int64_t value) {
    char buf[24];
    out.append(buf, write_i64(buf, value));
}

void append_string(std::string& out, std::string_view text) {
    out.push_back('"');
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        const std::size_t run = plain_run(p, end);
        out.append(p, run);
        p += run;
        if (p == end) break;
        char esc[6];
        out.append(esc, escape_byte(esc, static_cast<unsigned char>(*p++)));
    }
    out.push_back('"');
}

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t at = out.size();
    out.resize(at + (4 * bytes.size() + 2) / 3);
    write_base64(out.data() + at, bytes);
}

std::string describe_number(const Number& n) {
    std::string s;
    switch (n.kind) {
        case Number::Kind::U64: s = "integer `"; append_u64(s, n.u); break;
        case Number::Kind::I64: s = "integer `"; append_i64(s, n.i); break;
        case Number::Kind::F64: s = "floating point `"; append_f64(s, n.f); break;
    }
    s.push_back('`');
    return s;
}

std::string describe_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "string \"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            case '\0': s += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    s += "\\u{";
                    if (c >= 0x10) s.push_back(kHex[c >> 4]);
                    s.push_back(kHex[c & 15]);
                    s += "}";
                } else {
                    s.push_back(static_cast<char>(c));
                }
        }
    }
    s.push_back('"');
    return s;
}

// ---------------------------------------------------------------- writers

void Writer::number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::U64: u64(n.u); break;
        case Number::Kind::I64: i64(n.i); break;
        case Number::Kind::F64: f64(n.f); break;
    }
}

void Writer::note_non_finite() {
    if (!strict_floats_ || !refused_.empty()) return;
    if (context_record_.empty()) {
        refused_ = "value holds a non-finite float";
        return;
    }
    refused_.append(context_record_);
    refused_ += " field `";
    refused_.append(context_field_);
    refused_ += "` holds a non-finite float";
}

void Writer::grow(std::size_t n) {
    // Doubling: a document of N bytes grows its buffer about log2(N) times.
    resize_buffer(std::max({buf_.size() * 2, len_ + n, std::size_t{256}}));
}

void Writer::resize_buffer(std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A buffer of many megabytes costs more to fault in 4 KiB pages than to
    // fill with text: its fresh, untouched memory asks for 2 MiB pages.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (size >= 4 * kHuge && size > buf_.capacity()) {
        buf_.reserve(size);
        const auto begin = reinterpret_cast<std::uintptr_t>(buf_.data());
        const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t last = (begin + buf_.capacity()) & ~(kHuge - 1);
        if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    buf_.resize(size);
}

void Writer::u64(std::uint64_t v) { len_ = static_cast<std::size_t>(write_u64(value_room(20), v) - buf_.data()); }

void Writer::i64(std::int64_t v) { len_ = static_cast<std::size_t>(write_i64(value_room(20), v) - buf_.data()); }

void Writer::f32(float v) { len_ = static_cast<std::size_t>(write_f32(value_room(kFloatRoom), v) - buf_.data()); }

void Writer::f64(double v) { len_ = static_cast<std::size_t>(write_f64(value_room(kFloatRoom), v) - buf_.data()); }

template <class N>
void Writer::numbers(std::span<const N> values) {
    if (style_ != Style::Compact) {
        begin_array();
        for (N v : values) {
            if constexpr (std::is_same_v<N, float>) {
                if (!std::isfinite(v)) note_non_finite();
                f32(v);
            } else if constexpr (std::is_signed_v<N>) {
                i64(v);
            } else {
                u64(v);
            }
        }
        end_array();
        return;
    }
    open('[');
    // Every number with its comma fits kFloatRoom bytes: one capacity check for the list.
    char* o = room(values.size() * kFloatRoom + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) *o++ = ',';
        const N v = values[i];
        if constexpr (std::is_same_v<N, float>) {
            if (!std::isfinite(v)) note_non_finite();
            o = write_f32(o, v);
        } else if constexpr (std::is_signed_v<N>) {
            o = write_i64(o, v);
        } else {
            o = write_u64(o, v);
        }
    }
    len_ = static_cast<std::size_t>(o - buf_.data());
    first_ = values.empty();
    close(']');
}

template void Writer::numbers(std::span<const std::uint8_t>);
template void Writer::numbers(std::span<const std::uint16_t>);
template void Writer::numbers(std::span<const std::uint32_t>);
template void Writer::numbers(std::span<const std::uint64_t>);
template void Writer::numbers(std::span<const std::int8_t>);
template void Writer::numbers(std::span<const std::int16_t>);
template void Writer::numbers(std::span<const std::int32_t>);
template void Writer::numbers(std::span<const std::int64_t>);
template void Writer::numbers(std::span<const float>);

void Writer::base64(std::span<const std::uint8_t> bytes) {
    before_value();
    char* o = room((4 * bytes.size() + 2) / 3 + 2);
    *o++ = '"';
    o = write_base64(o, bytes);
    *o++ = '"';
    len_ = static_cast<std::size_t>(o - buf_.data());
}

void Writer::put_string(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t run = plain_run(p, end);
    if (run == text.size()) {
        // The common case: one run between the quotes.
        char* o = room(run + 2);
        *o++ = '"';
        std::memcpy(o, p, run);
        o[run] = '"';
        len_ += run + 2;
        return;
    }
    put('"');
    for (;;) {
        put(p, run);
        p += run;
        if (p == end) break;
        len_ += escape_byte(room(6), static_cast<unsigned char>(*p++));
        run = plain_run(p, end);
    }
    put('"');
}

void Writer::pretty_separator() {
    const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
    char* o = room(indent + 2);
    if (!first_) *o++ = ',';
    *o++ = '\n';
    std::memset(o, ' ', indent);
    len_ = static_cast<std::size_t>(o + indent - buf_.data());
}

void Writer::close(char c) {
    --depth_;
    if (style_ == Style::Pretty && !first_) {
        const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
        char* o = room(indent + 1);
        *o++ = '\n';
        std::memset(o, ' ', indent);
        len_ += indent + 1;
    }
    put(c);
    first_ = false;
    after_key_ = false;
}

void Writer::key(std::string_view k) {
    separator();
    put_string(k);
    if (style_ == Style::Pretty) put(": ", 2);
    else put(':');
    first_ = false;
    after_key_ = true;
}

void Writer::plain_key(std::string_view k) {
    if (style_ == Style::Pretty) {
        key(k);
        return;
    }
    // Separator, quotes and colon in one run.
    char* o = room(k.size() + 4);
    char* start = o;
    if (!first_) *o++ = ',';
    *o++ = '"';
    std::memcpy(o, k.data(), k.size());
    o += k.size();
    *o++ = '"';
    *o++ = ':';
    len_ += static_cast<std::size_t>(o - start);
    first_ = false;
    after_key_ = true;
}

namespace {
void write_tree(Writer& w, const Value& v, bool sorted) {
    switch (v.kind()) {
        case Value::Kind::Null: w.null(); break;
        case Value::Kind::Bool: w.boolean(v.as_bool()); break;
        case Value::Kind::Number: w.number(v.as_number()); break;
        case Value::Kind::String: w.string(v.as_string()); break;
        case Value::Kind::Array:
            w.begin_array();
            for (const auto& e : v.as_array()) write_tree(w, e, sorted);
            w.end_array();
            break;
        case Value::Kind::Object: {
            w.begin_object();
            const auto& members = v.as_object();
            if (!sorted) {
                for (const auto& m : members) {
                    w.key(m.first);
                    write_tree(w, m.second, sorted);
                }
            } else {
                std::vector<const Value::Member*> order;
                order.reserve(members.size());
                for (const auto& m : members) order.push_back(&m);
                std::stable_sort(order.begin(), order.end(),
                                 [](const Value::Member* a, const Value::Member* b) { return a->first < b->first; });
                for (std::size_t i = 0; i < order.size(); ++i) {
                    if (i + 1 < order.size() && order[i + 1]->first == order[i]->first) continue;
                    w.key(order[i]->first);
                    write_tree(w, order[i]->second, sorted);
                }
            }
            w.end_object();
            break;
        }
    }
}
}  // namespace

void write_value(Writer& w, const Value& value) { write_tree(w, value, false); }
void write_sorted(Writer& w, const Value& value) { write_tree(w, value, true); }

std::string to_compact(const Value& value) {
    Writer w;
    write_value(w, value);
    return w.take();
}

std::string to_sorted(const Value& value) {
    Writer w;
    write_sorted(w, value);
    return w.take();
}

std::string to_pretty(const Value& value) {
    Writer w(Writer::Style::Pretty);
    write_value(w, value);
    return w.take();
}

}  // namespace kelva_base::json
