#pragma once
// Table-driven reading cases for declared records: each case is a text and the
// message the reader must give ("ok" when it reads).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.hpp"

namespace kelva_test_readers {

struct Case {
    std::string text;
    std::string expected;  // the message without its position, or "ok"
};

template <class T>
std::string message(std::string_view text) {
    auto r = kelva_base::json::read_document<T>(text);
    return r ? std::string("ok") : r.error().message();
}

template <class T>
void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(message<T>(c.text), c.expected) << c.text;
}

// The position of a failed read as "line:column".
template <class T>
std::string position(std::string_view text) {
    auto r = kelva_base::json::read_document<T>(text);
    if (r) return "ok";
    return std::to_string(r.error().line()) + ":" + std::to_string(r.error().column());
}

// `text` with the value of the first member named `key` replaced by `value`
// (the member must exist; values are compact JSON without strings holding brackets).
inline std::string with_member(std::string text, std::string_view key, std::string_view value) {
    const std::string quoted = "\"" + std::string(key) + "\":";
    const auto at = text.find(quoted);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no member " << key;
        return text;
    }
    const auto start = at + quoted.size();
    auto end = start;
    int depth = 0;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '[' || c == '{') ++depth;
        if (c == ']' || c == '}') {
            if (depth == 0) break;
            --depth;
        }
        if (c == ',' && depth == 0) break;
    }
    return text.replace(start, end - start, value);
}

// `text` without the first member named `key` (and its comma).
inline std::string without_member(std::string text, std::string_view key) {
    const std::string marked = with_member(text, key, "\x01");
    const std::string quoted = "\"" + std::string(key) + "\":\x01";
    const auto at = marked.find(quoted);
    std::string out = marked;
    if (at == std::string::npos) return out;  // with_member has reported it
    if (at > 0 && out[at - 1] == ',') return out.erase(at - 1, quoted.size() + 1);
    if (at + quoted.size() < out.size() && out[at + quoted.size()] == ',') return out.erase(at, quoted.size() + 1);
    return out.erase(at, quoted.size());
}

}  // namespace kelva_test_readers
