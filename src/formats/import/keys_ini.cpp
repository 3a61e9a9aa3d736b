#include "formats/import/keys_ini.hpp"

#include <set>
#include <utility>

#include "formats/import/ini_text.hpp"

namespace olvex::import::keys_ini {

namespace t = olvex::import::ini_text;
using kelva_base::Error;

namespace {

std::optional<std::uint8_t> key_code(std::string_view text) {
    const auto v = t::parse_u8(text);
    if (!v || *v >= kKeyCodeCount) return std::nullopt;
    return v;
}

struct SingleKey {
    std::string_view name;
    std::uint8_t KeysIni::*field;
};

constexpr SingleKey kSingleKeys[] = {
    {"inventory_key", &KeysIni::inventory_key}, {"quick_sword_key", &KeysIni::quick_sword_key},
    {"quick_health_key", &KeysIni::quick_health_key}, {"map_key", &KeysIni::map_key},
    {"log_key", &KeysIni::log_key},           {"next_key", &KeysIni::next_key},
    {"prev_key", &KeysIni::prev_key},
};

}  // namespace

kelva_base::Result<KeysIni> parse_keys_ini(std::string_view text) {
    KeysIni keys;
    std::array<bool, 8> primary_given{};
    std::set<std::pair<std::string, std::string>> seen;
    std::string section;

    const auto lines = t::split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t number = i + 1;
        std::string_view line = t::line_content(lines[i]);
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = t::ascii_lower(line);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = t::ascii_lower(t::trim(line.substr(0, eq)));
        const std::string_view value = line.substr(eq + 1);
        if (!seen.emplace(section, key).second) continue;

        if (section == "[input]") {
            bool handled = false;
            for (const auto& single : kSingleKeys) {
                if (key != single.name) continue;
                const auto code = key_code(t::trim(value));
                if (!code) return Error("KEYS.INI [input] " + key + ": expected code 0..139");
                keys.*single.field = *code;
                handled = true;
                break;
            }
            if (handled) continue;
            for (std::size_t s = 0; s < kSlotNames.size(); ++s) {
                const std::string name(kSlotNames[s]);
                std::uint8_t* target = nullptr;
                if (key == "key_" + name + "[0]") {
                    target = &keys.primary[s];
                    primary_given[s] = true;
                } else if (key == "key_" + name + "[1]") {
                    target = &keys.secondary[s];
                } else if (key == "user_key_" + name) {
                    target = &keys.user[s];
                }
                if (target == nullptr) continue;
                const auto code = key_code(t::trim(value));
                if (!code)
                    return Error("KEYS.INI [input] " + key + ", line " + std::to_string(number) +
                                 ": expected input code 0..139, got " + std::string(value));
                *target = *code;
                break;
            }
        } else if (section == "[misc]") {
            if (key == "waiting_message") keys.waiting_message = std::string(t::trim(value));
        } else if (section == "[defined]") {
            // "key[" N "]"; an empty N is a malformed code, not another key form.
            if (key.size() < 5 || key.compare(0, 4, "key[") != 0 || key.back() != ']') continue;
            const auto code = key_code(std::string_view(key).substr(4, key.size() - 5));
            if (!code) return Error("KEYS.INI [defined] " + key + ": expected code 0..139");
            keys.defined[*code] = std::string(t::trim(value));
        }
    }
    for (std::size_t s = 0; s < kSlotNames.size(); ++s)
        if (!primary_given[s]) return Error("KEYS.INI [input]: missing key_" + std::string(kSlotNames[s]) + "[0]");
    return keys;
}

std::array<std::uint8_t, 15> keys_entry_binding(const KeysIni& keys) {
    std::array<std::uint8_t, 15> out{};
    for (std::size_t s = 0; s < 8; ++s) out[s] = keys.user[s] != 0 ? keys.user[s] : keys.primary[s];
    out[8] = keys.inventory_key;
    out[9] = keys.quick_sword_key;
    out[10] = keys.quick_health_key;
    out[11] = keys.map_key;
    out[12] = keys.log_key;
    out[13] = keys.next_key;
    out[14] = keys.prev_key;
    return out;
}

}  // namespace olvex::import::keys_ini
