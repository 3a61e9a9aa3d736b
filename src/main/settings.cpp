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

#include "app/launch.hpp"
#include "app/local_state.hpp"

using kelva_base::Error;
using kelva_base::Result;
using kelva_game::fidelity::Fidelity;
using kelva_game::fidelity::kFidelityAreas;
using kelva_game::fidelity::Mode;

namespace kelva {

namespace {

// A failure tied to a place in the text, when the library names one.
Error failure(std::string message, toml::source_position at) {
    if (!at) return Error(std::move(message));
    return Error(std::move(message), {}, kelva_base::Position{at.line, at.column});
}

std::string unexpected(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::string:
            return fmt::format("string \"{}\"", kelva_base::clip_for_message(n.as_string()->get()));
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

std::optional<Error> read_mode(const toml::node& n, Mode& out) {
    auto choice = [&](std::string_view word, const toml::node& at) -> std::optional<Error> {
        if (auto m = kelva_game::fidelity::parse_mode(word)) {
            out = *m;
            return std::nullopt;
        }
        return failure(fmt::format("unknown variant `{}`, expected `faithful` or `modern`",
                                   kelva_base::clip_for_message(word)),
                       at.source().begin);
    };
    if (auto* s = n.as_string()) return choice(s->get(), n);
    if (auto* t = n.as_table()) {
        if (t->empty()) return failure("wanted exactly 1 element, found 0 elements", n.source().begin);
        if (t->size() > 1) return failure("wanted exactly 1 element, more than 1 element", n.source().begin);
        auto entry = t->begin();
        const toml::node& value = entry->second;
        if (auto f = choice(entry->first.str(), n)) return f;
        if (auto* vt = value.as_table()) {
            if (!vt->empty()) return failure("expected empty table", value.source().begin);
            return std::nullopt;
        }
        if (auto* va = value.as_array()) {
            if (!va->empty()) return failure("expected empty array", value.source().begin);
            return std::nullopt;
        }
        return failure(fmt::format("expected table, found {}", unexpected(value)), value.source().begin);
    }
    return failure("wanted string or table", n.source().begin);
}

std::optional<Error> read_fidelity(const toml::node& n, Fidelity& out) {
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
    return failure(fmt::format("invalid type: {}, expected struct Fidelity", unexpected(n)), n.source().begin);
}

// The message with the offending line and a marker under the column.
Error located(std::string_view text, const Error& failure) {
    if (!failure.position()) return failure;
    const kelva_base::Position at = *failure.position();
    const std::string& message = failure.message();
    std::string_view line;
    size_t start = 0;
    for (std::uint64_t l = 1; l < at.line && start != std::string_view::npos; ++l) {
        start = text.find('\n', start);
        if (start != std::string_view::npos) ++start;
    }
    if (start != std::string_view::npos && start <= text.size()) {
        size_t end = text.find('\n', start);
        line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    // A long line is shown cut, with the marker at most at its end.
    const std::string shown = kelva_base::clip_for_message(line);
    const size_t marker = std::min<size_t>(at.column > 0 ? at.column - 1 : 0, kelva_base::kEchoedValueBytes);
    std::string gutter(std::to_string(at.line).size(), ' ');
    return Error(fmt::format("TOML parse error at line {}, column {}\n{} |\n{} | {}\n{} | {}^\n{}", at.line, at.column,
                             gutter, at.line, shown, gutter, std::string(marker, ' '), message),
                 {}, at);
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

// How deep keys and tables may nest. The TOML library descends once per key part and table,
// so a long dotted key or header (a few tens of KB of text) would exhaust the stack; real
// settings files nest two or three levels.
constexpr size_t kMaxNesting = 256;
// The settings file holds three short keys; this is far beyond any hand-written one.
constexpr size_t kMaxSettingsBytes = size_t{1} << 20;

// The 1-based line and column where keys and tables first nest deeper than kMaxNesting: the parts
// of the current table header and of the keys that open inline tables and arrays all count, as
// does each bracket opened inside an array. Strings and comments are skipped as the TOML grammar has them.
std::optional<std::pair<size_t, size_t>> too_deep(std::string_view t) {
    size_t i = 0, line = 1, line_start = 0;
    size_t header = 0;          // parts of the current [table] header
    std::vector<size_t> open;   // depth reached at each open { or [ of a value
    size_t chain = 0;           // dots joining the parts of the key being read
    bool after_part = false;    // the last token was a key part (bare word or string)
    size_t key_parts = 0;       // parts of the key whose value follows
    bool in_header = false;
    auto base = [&] { return open.empty() ? header : open.back(); };
    auto at = [&] { return std::make_pair(line, i - line_start + 1); };
    auto line_is_blank_before = [&] {
        for (size_t k = line_start; k < i; ++k)
            if (t[k] != ' ' && t[k] != '\t') return false;
        return true;
    };
    auto skip_string = [&] {
        auto starts = [&](std::string_view token) { return t.substr(i, token.size()) == token; };
        if (starts("\"\"\"") || starts("'''")) {
            const std::string_view close = t[i] == '"' ? "\"\"\"" : "'''";
            const bool basic = t[i] == '"';
            i += 3;
            while (i < t.size() && t.substr(i, 3) != close) {
                if (basic && t[i] == '\\') ++i;
                if (i < t.size() && t[i] == '\n') {
                    ++line;
                    line_start = i + 1;
                }
                ++i;
            }
            i += 3;
            return;
        }
        const char q = t[i++];
        while (i < t.size() && t[i] != q && t[i] != '\n') {
            if (q == '"' && t[i] == '\\') ++i;
            ++i;
        }
        if (i < t.size() && t[i] == q) ++i;
    };
    while (i < t.size()) {
        const char c = t[i];
        const bool bare = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '+';
        if (c == '#') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (c == '\n') {
            ++line;
            line_start = ++i;
            chain = 0;
            after_part = false;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '"' || c == '\'') {
            skip_string();
            after_part = true;
        } else if (bare) {
            while (i < t.size() && ((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z') ||
                                    (t[i] >= '0' && t[i] <= '9') || t[i] == '_' || t[i] == '-' || t[i] == '+'))
                ++i;
            after_part = true;
        } else if (c == '.') {
            if (after_part) ++chain;
            if (base() + chain + 1 > kMaxNesting) return at();
            after_part = false;
            ++i;
        } else if (c == '[' && open.empty() && !in_header && line_is_blank_before()) {
            in_header = true;
            i += t.substr(i, 2) == "[[" ? 2 : 1;
            chain = 0;
            after_part = false;
        } else if (c == ']' && in_header) {
            header = chain + 1;
            in_header = false;
            i += t.substr(i, 2) == "]]" ? 2 : 1;
            chain = 0;
            after_part = false;
        } else if (c == '=') {
            key_parts = chain + 1;
            chain = 0;
            after_part = false;
            ++i;
        } else if (c == '{' || c == '[') {
            // The bracket is the table or array its key names; one in an array is a level of its own.
            const size_t depth = base() + std::max<size_t>(key_parts, 1);
            if (depth > kMaxNesting) return at();
            open.push_back(depth);
            key_parts = 0;
            chain = 0;
            after_part = false;
            ++i;
        } else {
            if ((c == '}' || c == ']') && !open.empty()) open.pop_back();
            if (c == ',') key_parts = 0;
            chain = 0;
            after_part = false;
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
        return located(text, failure("non-ASCII character outside a string or comment", pos));
    }
    if (auto at = too_deep(text)) {
        toml::source_position pos{static_cast<toml::source_index>(at->first), static_cast<toml::source_index>(at->second)};
        return located(text, failure(fmt::format("keys and tables nest deeper than {} levels", kMaxNesting), pos));
    }
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        return located(text, failure(kelva_base::clip_for_message(parse_message(e.description())), e.source().begin));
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
            if (auto f = read_fidelity(*n, s.fidelity)) return located(text, *f);
            continue;
        }
        auto* str = n->as_string();
        if (!str)
            return located(text, failure(fmt::format("invalid type: {}, expected a string", unexpected(*n)), n->source().begin));
        if (key == "scene") {
            auto checked = kelva_app::launch::parse_scene(str->get());
            if (checked.index() == 1)
                s.scene_refused = located(text, failure(std::get<1>(checked), n->source().begin));
            else
                s.scene = std::get<0>(std::move(checked));
            continue;
        }
        s.control_addr = str->get();
    }
    return s;
}

Result<Settings> load_settings_from(const std::filesystem::path& root) {
    std::filesystem::path path = root / "settings.toml";
    const std::string context = "reading " + kelva_app::display(path);
    auto bytes = kelva_base::read_file_if_exists(path, kMaxSettingsBytes);
    if (!bytes) return std::move(bytes).error().context(context);
    if (!*bytes) return Settings::defaults();
    const std::string& text = **bytes;
    // The file is read as text: bytes that are no UTF-8 fail the read itself.
    if (!kelva_base::valid_utf8(text)) return Error("stream did not contain valid UTF-8").context(context);
    return settings_from_toml(text);
}

Result<Settings> load_settings() { return load_settings_from(kelva_app::local_state_config_dir()); }

}  // namespace kelva
