#include "base/json_record.hpp"

#include <algorithm>

namespace kelva_base::json {

std::string one_of(const std::string_view* names, std::size_t count) {
    std::string s;
    auto quoted = [&](std::string_view n) {
        s.push_back('`');
        s.append(n);
        s.push_back('`');
    };
    if (count == 1) {
        quoted(names[0]);
    } else if (count == 2) {
        quoted(names[0]);
        s += " or ";
        quoted(names[1]);
    } else {
        s = "one of ";
        for (std::size_t i = 0; i < count; ++i) {
            if (i) s += ", ";
            quoted(names[i]);
        }
    }
    return s;
}

std::string unknown_variant_message(std::string_view found, const std::string_view* names, std::size_t count) {
    std::string s = "unknown variant `";
    s.append(found);
    if (count == 0) return s + "`, there are no variants";
    s += "`, expected ";
    s += one_of(names, count);
    return s;
}

std::string unknown_field_message(std::string_view found, const std::string_view* names, std::size_t count) {
    std::string s = "unknown field `";
    s.append(found);
    if (count == 0) return s + "`, there are no fields";
    s += "`, expected ";
    s += one_of(names, count);
    return s;
}

std::string in_sequence(std::size_t count) {
    if (count == 1) return "1 element in sequence";
    std::string s;
    append_u64(s, count);
    return s + " elements in sequence";
}

std::string describe_value(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case Value::Kind::Number: return describe_number(v.as_number());
        case Value::Kind::String: return describe_string(v.as_string());
        case Value::Kind::Array: return "sequence";
        case Value::Kind::Object: return "map";
    }
    return {};
}

std::string Label::kind_text() const {
    std::string s = enum_name.empty() ? "struct " : "struct variant ";
    if (!enum_name.empty()) {
        s.append(enum_name);
        s += "::";
    }
    s.append(name);
    return s;
}

std::string Label::length_text(std::size_t fields) const {
    std::string s = kind_text();
    s += " with ";
    append_u64(s, fields);
    s += fields == 1 ? " element" : " elements";
    return s;
}

bool Buffered::invalid_type(std::string_view expected) {
    std::string found;
    if (node_.value) found = describe_value(*node_.value);
    else found = node_.is_object_view ? "map" : "sequence";
    return fail(detail::invalid_type_message(found, expected));
}

bool Buffered::end_array(Iter& it) {
    // Buffered arrays report surplus elements by count, not by position.
    if (it.next < it.count) return fail(detail::invalid_length_message(it.count, in_sequence(it.next)));
    return true;
}

namespace detail {

std::string invalid_type_message(std::string_view found, std::string_view expected) {
    std::string s = "invalid type: ";
    s.append(found);
    s += ", expected ";
    s.append(expected);
    return s;
}

std::string invalid_value_message(std::string_view found, std::string_view expected) {
    std::string s = "invalid value: ";
    s.append(found);
    s += ", expected ";
    s.append(expected);
    return s;
}

std::string invalid_length_message(std::uint64_t count, std::string_view expected) {
    std::string s = "invalid length ";
    append_u64(s, count);
    s += ", expected ";
    s.append(expected);
    return s;
}

std::string fixed_text(std::size_t n) {
    std::string s = "an array of length ";
    append_u64(s, n);
    return s;
}

std::string tuple_text(std::size_t n) {
    std::string s = "a tuple of size ";
    append_u64(s, n);
    return s;
}

std::string variant_index_text(std::size_t count) {
    std::string s = "variant index 0 <= i < ";
    append_u64(s, count);
    return s;
}

std::size_t max_nesting(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace detail

}  // namespace kelva_base::json
