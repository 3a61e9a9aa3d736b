#include "main/settings.hpp"

#include "base/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <vector>
#include <toml++/toml.h>

#include <fmt/core.h>

#include "app/local_state.hpp"

using kelva_base::Error;
using kelva_base::Result;
using kelva_game::fidelity::Fidelity;
using kelva_game::fidelity::kFidelityAreas;
using kelva_game::fidelity::Mode;

namespace kelva {

namespace {

// A failure tied to a place in the text.
struct Failure {
    std::string message;
    toml::source_position at;
};

std::string unexpected(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::string: return fmt::format("string \"{}\"", n.as_string()->get());
        case toml::node_type::integer: return fmt::format("integer `{}`", n.as_integer()->get());
        case toml::node_type::floating_point: return fmt::format("floating point `{}`", n.as_floating_point()->get());
        case toml::node_type::boolean: return fmt::format("boolean `{}`", n.as_boolean()->get() ? "true" : "false");
        case toml::node_type::array: return "sequence";
        case toml::node_type::table: return "map";
        case toml::node_type::date: return "date";
        case toml::node_type::time: return "time";
        case toml::node_type::date_time: return "datetime";
        default: return "value";
    }
}

std::optional<Failure> read_mode(const toml::node& n, Mode& out) {
    auto choice = [&](std::string_view word, const toml::node& at) -> std::optional<Failure> {
        if (auto m = kelva_game::fidelity::parse_mode(word)) {
            out = *m;
            return std::nullopt;
        }
        return Failure{fmt::format("unknown variant `{}`, expected `faithful` or `modern`", word), at.source().begin};
    };
    if (auto* s = n.as_string()) return choice(s->get(), n);
    if (auto* t = n.as_table()) {
        if (t->empty()) return Failure{"wanted exactly 1 element, found 0 elements", n.source().begin};
        if (t->size() > 1) return Failure{"wanted exactly 1 element, more than 1 element", n.source().begin};
        auto entry = t->begin();
        const toml::node& value = entry->second;
        if (auto f = choice(entry->first.str(), n)) return f;
        if (auto* vt = value.as_table()) {
            if (!vt->empty()) return Failure{"expected empty table", value.source().begin};
            return std::nullopt;
        }
        if (auto* va = value.as_array()) {
            if (!va->empty()) return Failure{"expected empty array", value.source().begin};
            return std::nullopt;
        }
        return Failure{fmt::format("expected table, found {}", unexpected(value)), value.source().begin};
    }
    return Failure{"wanted string or table", n.source().begin};
}

std::optional<Failure> read_fidelity(const toml::node& n, Fidelity& out) {
    out = Fidelity{};
    if (auto* t = n.as_table()) {
        for (const auto& area : kFidelityAreas) {
            if (const toml::node* v = t->get(area.key))
                if (auto f = read_mode(*v, out.*(area.field))) return f;
        }
        return std::nullopt;
    }
    if (auto* a = n.as_array()) {
        for (size_t i = 0; i < a->size() && i < kFidelityAreas.size(); ++i)
            if (auto f = read_mode(*a->get(i), out.*(kFidelityAreas[i].field))) return f;
        return std::nullopt;
    }
    return Failure{fmt::format("invalid type: {}, expected struct Fidelity", unexpected(n)), n.source().begin};
}

// The message with the offending line and a marker under the column.
Error located(std::string_view text, const std::string& message, toml::source_position at) {
    if (!at) return Error(message);
    std::string_view line;
    size_t start = 0;
    for (toml::source_index l = 1; l < at.line && start != std::string_view::npos; ++l) {
        start = text.find('\n', start);
        if (start != std::string_view::npos) ++start;
    }
    if (start != std::string_view::npos && start <= text.size()) {
        size_t end = text.find('\n', start);
        line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    std::string gutter(std::to_string(at.line).size(), ' ');
    return Error(fmt::format("TOML parse error at line {}, column {}\n{} |\n{} | {}\n{} | {}^\n{}", at.line, at.column,
                             gutter, at.line, line, gutter, std::string(at.column > 0 ? at.column - 1 : 0, ' '),
                             message));
}

// TOML allows non-ASCII text only inside strings and comments. The TOML library mishandles some
// non-ASCII characters elsewhere (it reaches code it treats as unreachable), so such text is
// refused here before the library sees it. Returns the 1-based line and column of the first one.
std::optional<std::pair<size_t, size_t>> stray_non_ascii(std::string_view t) {
    size_t i = 0, line = 1, line_start = 0;
    auto starts = [&](std::string_view token) { return t.substr(i, token.size()) == token; };
    auto newline = [&](size_t at) {
        ++line;
        line_start = at + 1;
    };
    while (i < t.size()) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == '\n') {
            newline(i);
            ++i;
        } else if (c == '#') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (starts("\"\"\"") || starts("'''")) {
            const bool basic = t[i] == '"';
            i += 3;
            while (i < t.size() && !(t.substr(i, 3) == std::string_view(basic ? "\"\"\"" : "'''"))) {
                if (basic && t[i] == '\\') ++i;
                if (i < t.size() && t[i] == '\n') newline(i);
                ++i;
            }
            i += 3;
        } else if (c == '"' || c == '\'') {
            const char q = t[i++];
            while (i < t.size() && t[i] != q && t[i] != '\n') {
                if (q == '"' && t[i] == '\\') ++i;
                ++i;
            }
            if (i < t.size() && t[i] == q) ++i;
        } else if (c >= 0x80) {
            return std::make_pair(line, i - line_start + 1);
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// The reader's message for a number outside its 64-bit types; other messages pass unchanged.
std::string parse_message(std::string_view description) {
    auto ends_with = [&](std::string_view tail) {
        return description.size() >= tail.size() && description.substr(description.size() - tail.size()) == tail;
    };
    const bool integer = description.find(" integer: '") != std::string_view::npos;
    const bool floating = description.rfind("Error while parsing floating-point: '", 0) == 0;
    if (integer && ends_with("' is not representable in 64 bits")) return "integer number overflowed";
    if (floating && (ends_with("' is not representable in 64 bits") || ends_with("' could not be interpreted as a value")))
        return "floating-point number overflowed";
    return std::string(description);
}

}  // namespace

Result<Settings> settings_from_toml(std::string_view text) {
    if (auto at = stray_non_ascii(text)) {
        toml::source_position pos{static_cast<toml::source_index>(at->first), static_cast<toml::source_index>(at->second)};
        return located(text, "non-ASCII character outside a string or comment", pos);
    }
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        return located(text, parse_message(e.description()), e.source().begin);
    }
    // The keys are read in the order in which the file gives them, so the first bad one is reported.
    const char* const keys[] = {"scene", "fidelity", "control_addr"};
    std::vector<std::pair<std::string_view, const toml::node*>> present;
    for (const char* key : keys)
        if (const toml::node* n = root.get(key)) present.emplace_back(key, n);
    std::stable_sort(present.begin(), present.end(), [](const auto& a, const auto& b) {
        const toml::source_position pa = a.second->source().begin, pb = b.second->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    Settings s;
    for (const auto& [key, n] : present) {
        if (key == "fidelity") {
            if (auto f = read_fidelity(*n, s.fidelity)) return located(text, f->message, f->at);
            continue;
        }
        auto* str = n->as_string();
        if (!str)
            return located(text, fmt::format("invalid type: {}, expected a string", unexpected(*n)), n->source().begin);
        (key == "scene" ? s.scene : s.control_addr) = str->get();
    }
    return s;
}

Result<Settings> load_settings_from(const std::filesystem::path& root) {
    std::filesystem::path path = root / "settings.toml";
    auto bytes = kelva_base::read_file_if_exists(path, 64u << 20);
    if (!bytes) return std::move(bytes).error();
    if (!*bytes) return Settings::defaults();
    const std::string& text = **bytes;
    // The file is read as text: bytes that are no UTF-8 fail the read itself.
    if (!kelva_base::valid_utf8(text)) return Error("stream did not contain valid UTF-8");
    return settings_from_toml(text);
}

Result<Settings> load_settings() { return load_settings_from(kelva_app::local_state_config_dir()); }

}  // namespace kelva
