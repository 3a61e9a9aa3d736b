#include <fmt/core.h>

#include <array>
#include <limits>

#include "base/json.hpp"
#include "main/session/slots.hpp"

namespace kelva::session::slots {

namespace {

using kelva_base::json::Number;
using kelva_base::json::Reader;

constexpr std::array<std::string_view, 6> kKeys = {"version", "slot", "description", "revision", "thumbnail_bytes",
                                                    "document_bytes"};

bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// An unsigned integer of the given width; other numbers and values are refused in the reader's words.
bool read_unsigned(Reader& r, std::uint64_t max, std::string_view type, std::uint64_t& out) {
    int c = 0;
    if (!r.peek_value(c)) return false;
    if (!is_number_start(c)) return r.fail_invalid_type(type);
    Number n;
    if (!r.parse_number(n)) return false;
    switch (n.kind) {
        case Number::Kind::U64:
            if (n.u > max)
                return r.fail_here(fmt::format("invalid value: {}, expected {}", kelva_base::json::describe_number(n), type));
            out = n.u;
            return true;
        case Number::Kind::I64:
            return r.fail_here(fmt::format("invalid value: {}, expected {}", kelva_base::json::describe_number(n), type));
        case Number::Kind::F64:
            return r.fail_here(fmt::format("invalid type: {}, expected {}", kelva_base::json::describe_number(n), type));
    }
    return false;
}

bool read_text(Reader& r, std::string& out) {
    int c = 0;
    if (!r.peek_value(c)) return false;
    if (c != '"') return r.fail_invalid_type("a string");
    std::string_view v;
    if (!r.parse_string(v)) return false;
    out.assign(v);
    return true;
}

bool read_field(Reader& r, size_t index, Header& h) {
    std::uint64_t v = 0;
    switch (index) {
        case 0:
            if (!read_unsigned(r, std::numeric_limits<std::uint32_t>::max(), "u32", v)) return false;
            h.version = static_cast<std::uint32_t>(v);
            return true;
        case 1:
            if (!read_unsigned(r, std::numeric_limits<std::uint16_t>::max(), "u16", v)) return false;
            h.slot = static_cast<std::uint16_t>(v);
            return true;
        case 2: return read_text(r, h.description);
        case 3: return read_text(r, h.revision);
        case 4:
            if (!read_unsigned(r, std::numeric_limits<std::uint32_t>::max(), "u32", v)) return false;
            h.thumbnail_bytes = static_cast<std::uint32_t>(v);
            return true;
        default:
            if (!read_unsigned(r, std::numeric_limits<std::uint64_t>::max(), "u64", v)) return false;
            h.document_bytes = v;
            return true;
    }
}

bool read_object(Reader& r, Header& h) {
    if (!r.enter()) return false;
    std::array<bool, 6> seen{};
    bool first = true, has = true;
    for (;;) {
        std::string_view key;
        if (!r.next_key(first, has, key)) return false;
        if (!has) break;
        size_t index = kKeys.size();
        for (size_t i = 0; i < kKeys.size(); ++i)
            if (kKeys[i].size() == key.size() && kKeys[i] == key) index = i;
        if (index == kKeys.size())
            return r.fail_here(fmt::format("unknown field `{}`, expected one of `version`, `slot`, `description`, "
                                           "`revision`, `thumbnail_bytes`, `document_bytes`",
                                           key));
        if (seen[index]) return r.fail_here(fmt::format("duplicate field `{}`", kKeys[index]));
        seen[index] = true;
        if (!r.colon() || !read_field(r, index, h)) return false;
    }
    if (!r.end_object()) return false;
    r.leave();
    if (!seen[4]) h.thumbnail_bytes = 0;
    for (size_t i : {0, 1, 2, 3, 5})
        if (!seen[i]) return r.fail_here(fmt::format("missing field `{}`", kKeys[i]));
    return true;
}

bool read_array(Reader& r, Header& h) {
    if (!r.enter()) return false;
    bool first = true, has = true;
    size_t count = 0;
    for (; count < kKeys.size(); ++count) {
        if (!r.next_element(first, has)) return false;
        if (!has) break;
        if (!read_field(r, count, h)) return false;
    }
    if (count < kKeys.size()) {
        // After the revision the thumbnail length may be left out; the document length may not.
        size_t reported = count == 4 ? 5 : count;
        return r.fail_here(fmt::format("invalid length {}, expected struct Header with 6 elements", reported));
    }
    if (!r.end_array()) return false;
    r.leave();
    return true;
}

}  // namespace

kelva_base::Result<Header> read_header(std::string_view bytes) {
    Reader r(bytes);
    Header h;
    int c = 0;
    bool ok = r.peek_value(c);
    if (ok) {
        if (c == '{') ok = read_object(r, h);
        else if (c == '[') ok = read_array(r, h);
        else ok = r.fail_invalid_type("struct Header");
    }
    if (ok) ok = r.finish();
    if (!ok) return r.error().to_error();
    return h;
}

}  // namespace kelva::session::slots
