#include "formats/import/world_ini.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "formats/import/ini_text.hpp"
#include "formats/import/install_paths.hpp"

namespace olvex::import::world_ini {

namespace t = olvex::import::ini_text;

namespace {

OlvexError invalid_value(std::uint32_t id, std::string_view name) {
    return OlvexError::parse("WORLD.INI world " + std::to_string(id) + ": invalid " + std::string(name));
}

OlvexResult<std::uint16_t> world_ini_angle(std::string_view text, std::uint32_t id, std::string_view name) {
    const std::string_view value = world_ini_value(text, name, id).value_or("0");
    const auto v = t::parse_u16(value);
    if (!v || *v >= 2048) return invalid_value(id, name);
    return *v;
}

OlvexResult<std::array<float, 3>> world_ini_colour(std::string_view text, std::uint32_t id, std::string_view name,
                                                   std::string_view fallback, std::size_t count) {
    const std::string_view value = world_ini_value(text, name, id).value_or(fallback);
    std::vector<std::int32_t> numbers;
    std::size_t start = 0;
    while (true) {
        const auto comma = value.find(',', start);
        const auto piece =
            t::trim(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const auto n = t::parse_i32(piece);
        if (!n) return invalid_value(id, name);
        numbers.push_back(*n);
        if (numbers.size() > count) return invalid_value(id, name);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (numbers.size() != count) return invalid_value(id, name);
    return std::array<float, 3>{static_cast<float>(numbers[0]), static_cast<float>(numbers[1]),
                                static_cast<float>(numbers[2])};
}

// One component of the sun direction, in the game's own precision steps.
float sun_component(std::uint16_t v) {
    constexpr double K = 6.2831852;
    const double r = (static_cast<double>(v) * K) * 0.00048828125;
    const double s = static_cast<double>(static_cast<float>(std::sin(r)));
    return static_cast<float>(std::trunc(s * 16000.0));
}

// Visits the counted lines of [world] sections: comment cut, trimmed, split
// at the first '='; the visitor gets (key, value, line number) and returns
// false to stop.
template <class Visit>
void for_each_world_line(std::string_view text, Visit visit) {
    bool inside = false;
    const auto lines = t::split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = t::line_content(lines[i]);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            inside = t::equals_ascii_nocase(line.substr(1, line.size() - 2), "world");
            continue;
        }
        if (!inside) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!visit(t::trim(line.substr(0, eq)), t::trim(line.substr(eq + 1)), i + 1)) return;
    }
}

// The first [world] line of "name[id]": 16-bit value, `fallback` when the line
// is missing, empty or its low 16 bits are 0.
OlvexResult<std::uint16_t> world_short_value(std::string_view text, std::string_view name, std::uint32_t id,
                                             std::uint16_t fallback) {
    const std::string key = std::string(name) + "[" + std::to_string(id) + "]";
    std::optional<OlvexResult<std::uint16_t>> result;
    for_each_world_line(text, [&](std::string_view k, std::string_view value, std::size_t line) {
        if (!t::equals_ascii_nocase(k, key)) return true;
        if (value.empty()) {
            result = fallback;
        } else if (const auto n = t::parse_i32(value)) {
            const auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*n) & 0xFFFF);
            result = low == 0 ? fallback : low;
        } else {
            result = OlvexError::parse("WORLD.INI [world] " + key + ", line " + std::to_string(line) + ": " +
                                       t::decimal_error(value, INT32_MIN, INT32_MAX));
        }
        return false;
    });
    if (!result) return fallback;
    return std::move(*result);
}

kelva_base::Result<std::uint32_t> world_ini_index(const std::optional<std::string_view>& value,
                                                  std::string_view key) {
    const std::string label = "WORLD.INI [world] " + std::string(key);
    if (!value) return kelva_base::Error(label + ": missing value");
    const auto n = t::parse_u32(*value);
    if (!n) return kelva_base::Error(label + ": invalid index: " + t::decimal_error(*value, 0, UINT32_MAX));
    return *n;
}

}  // namespace

std::optional<std::uint32_t> parse_indexed_key(std::string_view key, std::string_view prefix) {
    if (key.size() < prefix.size() + 2 || key.substr(0, prefix.size()) != prefix || key[prefix.size()] != '[' ||
        key.back() != ']')
        return std::nullopt;
    return t::parse_u32(key.substr(prefix.size() + 1, key.size() - prefix.size() - 2));
}

WorldIni parse_world_ini(std::string_view text) {
    // Values stay views into the text until the list is built: a file of a million worlds is read
    // without a node or a string per line. A later line for the same id replaces an earlier one.
    using Values = std::vector<std::pair<std::uint32_t, std::string_view>>;
    Values maps, worlds, palettes;
    for (std::string_view line : t::split_lines(text)) {
        line = t::trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = t::trim(line.substr(0, eq));
        const std::string_view value = t::trim(line.substr(eq + 1));
        // parse_indexed_key on the lower-cased key, without building it: only the prefix has
        // letters that fold, and an index with letters fails in either case.
        auto indexed = [&](std::string_view prefix) -> std::optional<std::uint32_t> {
            if (key.size() < prefix.size() + 2 || !t::equals_ascii_nocase(key.substr(0, prefix.size()), prefix) ||
                key[prefix.size()] != '[' || key.back() != ']')
                return std::nullopt;
            return t::parse_u32(key.substr(prefix.size() + 1, key.size() - prefix.size() - 2));
        };
        if (const auto n = indexed("world_map")) maps.emplace_back(*n, value);
        else if (const auto w = indexed("world_world")) worlds.emplace_back(*w, value);
        else if (const auto p = indexed("world_palette")) palettes.emplace_back(*p, value);
    }
    // By id, the last line of each id kept.
    auto settle = [](Values& v) {
        const auto by_id = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(v.begin(), v.end(), by_id)) std::stable_sort(v.begin(), v.end(), by_id);
        Values out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            if (i + 1 == v.size() || v[i + 1].first != v[i].first) out.push_back(v[i]);
        v = std::move(out);
    };
    settle(maps);
    settle(worlds);
    settle(palettes);
    auto find = [](const Values& v, std::uint32_t id) -> const std::string_view* {
        auto it = std::lower_bound(v.begin(), v.end(), id, [](const auto& e, std::uint32_t x) { return e.first < x; });
        return it != v.end() && it->first == id ? &it->second : nullptr;
    };
    WorldIni ini;
    ini.entries.reserve(maps.size());
    for (const auto& [id, map] : maps) {
        const auto* palette = find(palettes, id);
        if (!palette) continue;
        const auto* world = find(worlds, id);
        ini.entries.push_back({std::string(map), std::string(*palette),
                               world ? std::optional<std::string>(std::string(*world)) : std::nullopt, id});
    }
    return ini;
}

std::vector<const WorldIniEntry*> worlds_for_map_stem(const WorldIni& ini, std::string_view stem) {
    const std::string wanted = t::ascii_lower(stem);
    std::vector<const WorldIniEntry*> found;
    for (const auto& entry : ini.entries)
        if (install_paths::map_stem(entry.map) == wanted) found.push_back(&entry);
    return found;
}

std::optional<std::string_view> world_ini_value(std::string_view text, std::string_view name, std::uint32_t id) {
    const std::string key = std::string(name) + "[" + std::to_string(id) + "]";
    const auto lines = t::split_lines(text);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const auto eq = it->find('=');
        if (eq == std::string_view::npos) continue;
        if (t::equals_ascii_nocase(t::trim(it->substr(0, eq)), key)) return t::trim(it->substr(eq + 1));
    }
    return std::nullopt;
}

OlvexResult<WorldLighting> world_lighting(std::string_view text, std::uint32_t world_id) {
    const auto angle = world_ini_angle(text, world_id, "world_sunangle");
    if (!angle.ok()) return angle.error();
    const auto skew = world_ini_angle(text, world_id, "world_sunskew");
    if (!skew.ok()) return skew.error();

    const float x = sun_component(*angle);
    const float y = sun_component(static_cast<std::uint16_t>(*angle + 512));
    const float z = sun_component(*skew);
    WorldLighting out;
    const float q = (x * x + y * y) + z * z;
    const float inv = 1.0f / std::sqrt(q);
    if (std::isfinite(inv) && inv > 0.0f) out.sun_direction = {x * inv, y * inv, z * inv};

    auto ambient = world_ini_colour(text, world_id, "world_ambientrgb", "128,128,128", 3);
    if (!ambient.ok()) return ambient.error();
    auto sun = world_ini_colour(text, world_id, "world_sunrgb", "128,128,100,0", 4);
    if (!sun.ok()) return sun.error();
    out.ambient = *ambient;
    out.sun = *sun;
    return out;
}

OlvexResult<std::uint16_t> world_ambient_fx(std::string_view text, std::uint32_t world_id) {
    return world_short_value(text, "world_ambientfx", world_id, 128);
}

OlvexResult<std::uint16_t> world_scapeshift(std::string_view text, std::uint32_t world_id) {
    return world_short_value(text, "world_scapeshift", world_id, 0);
}

kelva_base::Result<WorldStart> world_start(std::string_view text) {
    std::map<std::uint32_t, std::string_view> flash;
    std::optional<std::string_view> start_world, start_marker;
    for_each_world_line(text, [&](std::string_view key, std::string_view value, std::size_t) {
        const std::string lower = t::ascii_lower(key);
        if (const auto n = parse_indexed_key(lower, "world_flash_filename")) {
            flash.try_emplace(*n, value);
        } else if (lower == "start_world") {
            if (!start_world) start_world = value;
        } else if (lower == "start_marker") {
            if (!start_marker) start_marker = value;
        }
        return true;
    });
    auto world = world_ini_index(start_world, "start_world");
    if (!world.ok()) return std::move(world).error();
    auto marker = world_ini_index(start_marker, "start_marker");
    if (!marker.ok()) return std::move(marker).error();
    WorldStart out;
    out.start_world = *world;
    out.start_marker = *marker;
    if (const auto it = flash.find(*world); it != flash.end()) out.flash_filename = std::string(it->second);
    return out;
}

}  // namespace olvex::import::world_ini
