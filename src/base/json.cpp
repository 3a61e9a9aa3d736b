#include "base/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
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
    if (!scanned && p_ < end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_) return fail_peek("EOF while parsing a value");
        if (!is_digit(*p_)) return fail_peek("invalid number");
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (!scanned && p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_) return fail_here("EOF while parsing a value");
        if (!is_digit(*p_)) {
            ++p_;
            return fail_here("invalid number");
        }
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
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

// A skipped number is never converted: only its grammar is checked, so no
// range applies, and a number cut short by the end is as invalid as one cut by
// any other byte.
bool Reader::skip_number() {
    const char* p = p_;
    const char* const end = end_;
    if (*p == '-') ++p;
    if (p == end) {
        p_ = p;
        return fail_here("invalid number");
    }
    if (*p == '0') {
        ++p;
        if (p < end && is_digit(*p)) {
            p_ = p;
            return fail_peek("invalid number");
        }
    } else if (is_digit(*p)) {
        while (p < end && is_digit(*p)) ++p;
    } else {
        p_ = p + 1;
        return fail_here("invalid number");
    }
    if (p < end && *p == '.') {
        ++p;
        if (p == end || !is_digit(*p)) {
            p_ = p;
            return fail_peek("invalid number");
        }
        while (p < end && is_digit(*p)) ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end) {
            p_ = p;
            return fail_here("invalid number");
        }
        if (!is_digit(*p)) {
            p_ = p + 1;
            return fail_here("invalid number");
        }
        while (p < end && is_digit(*p)) ++p;
    }
    p_ = p;
    return true;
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
            out = Value(std::string(s));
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
                members.emplace_back(std::string(key), Value());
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

Value& Value::set(std::string_view key, Value value) {
    Object& o = as_object();
    for (auto& m : o) {
        if (m.first == key) {
            m.second = std::move(value);
            return m.second;
        }
    }
    o.emplace_back(std::string(key), std::move(value));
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

// ---------------------------------------------------------------- float text

namespace {

// Lays out shortest digits (from to_chars' scientific form) in our notation.
void layout_float(std::string& out, const char* first, const char* last, int plain_lo, int plain_hi) {
    // Built in a local buffer: the widest form (f64 at 10^15) stays below 48 bytes.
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
    while (nd > 1 && digits[nd - 1] == '0') --nd;  // a fixed precision may leave zeros
    int exp = 0;
    if (p < last) {
        ++p;  // 'e'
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

}  // namespace

namespace {

// Whether the scientific text reads back as `value` through the reader's path:
// the correctly rounded double, then narrowed to single precision.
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

}  // namespace

void append_f32(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out.append("null", 4);
        return;
    }
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (!reads_back_f32(buf, r.ptr, value)) {
        // The shortest digits can fall on a single-precision midpoint once rounded
        // to double (7.038531e-26 does): take the first longer form that reads back.
        for (int precision = 1; precision <= 16; ++precision) {
            r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
            if (reads_back_f32(buf, r.ptr, value)) break;
        }
    }
    layout_float(out, buf, r.ptr, -6, 12);
}

void append_f64(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null", 4);
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    layout_float(out, buf, r.ptr, -5, 15);
}

void append_u64(std::string& out, std::uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void append_i64(std::string& out, std::int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void append_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    const char* p = text.data();
    const char* end = p + text.size();
    const char* run = p;
    for (; p < end; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(run, p);
        run = p + 1;
        switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\f': out.append("\\f", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\r': out.append("\\r", 2); break;
            case '\t': out.append("\\t", 2); break;
            default: {
                char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out.append(esc, 6);
            }
        }
    }
    out.append(run, p);
    out.push_back('"');
}

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t n = bytes.size();
    out.reserve(out.size() + (4 * n + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t g = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        char quad[4] = {kAlphabet[g >> 18], kAlphabet[(g >> 12) & 63], kAlphabet[(g >> 6) & 63], kAlphabet[g & 63]};
        out.append(quad, 4);
    }
    const std::size_t rest = n - i;
    if (rest == 0) return;
    std::uint32_t g = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) g |= std::uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[g >> 18]);
    out.push_back(kAlphabet[(g >> 12) & 63]);
    if (rest == 2) out.push_back(kAlphabet[(g >> 6) & 63]);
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

void Writer::separator() {
    if (style_ == Style::Compact) {
        if (!first_) out_.push_back(',');
        return;
    }
    out_.append(first_ ? "\n" : ",\n");
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void Writer::open(char c) {
    before_value();
    out_.push_back(c);
    ++depth_;
    first_ = true;
}

void Writer::close(char c) {
    --depth_;
    if (style_ == Style::Pretty && !first_) {
        out_.push_back('\n');
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    out_.push_back(c);
    first_ = false;
    after_key_ = false;
}

void Writer::key(std::string_view k) {
    separator();
    append_string(out_, k);
    if (style_ == Style::Pretty) out_.append(": ", 2);
    else out_.push_back(':');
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
