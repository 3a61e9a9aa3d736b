#include "formats/import/menu_movies.hpp"

#include <map>
#include <optional>

#include "formats/import/ini_text.hpp"

namespace olvex::import::menu_movies {

namespace t = olvex::import::ini_text;
using kelva_base::Error;

namespace {

Error invalid(const std::string& key) { return Error("MENU.INI [page3] " + key + ": invalid cinematic definition"); }

bool is_ascii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::map<std::string, std::string> collect_page3(std::string_view text) {
    std::map<std::string, std::string> keys;
    bool inside = false;
    for (std::string_view line : t::split_lines(text)) {
        line = t::line_content(line);
        if (!line.empty() && line.front() == '[') {
            inside = line.size() == 7 && t::equals_ascii_nocase(line, "[page3]");
            continue;
        }
        if (!inside) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        keys.try_emplace(t::ascii_lower(t::trim(line.substr(0, eq))), std::string(t::trim(line.substr(eq + 1))));
    }
    return keys;
}

// Splits at ',' into at most `limit` pieces (the last keeps further commas).
std::vector<std::string_view> split_commas(std::string_view text, std::size_t limit) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() + 1 < limit) {
        const auto comma = text.find(',', start);
        if (comma == std::string_view::npos) break;
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

kelva_base::Result<std::vector<MenuMovie>> parse_menu_movies(std::string_view text) {
    const auto keys = collect_page3(text);
    std::vector<MenuMovie> movies;
    for (std::uint64_t n = 0;; ++n) {
        const std::string number = std::to_string(n);
        const std::string name_key = "movie_name[" + number + "]";
        const auto name_it = keys.find(name_key);
        if (name_it == keys.end()) {
            // Movie numbers run from 0 without gaps.
            constexpr std::string_view prefix = "movie_name[";
            for (const auto& [key, value] : keys) {
                if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0 || key.back() != ']')
                    continue;
                const auto k = t::parse_u64(std::string_view(key).substr(prefix.size(), key.size() - prefix.size() - 1));
                if (k && *k >= n) return invalid(key);
            }
            return movies;
        }
        const std::string& name = name_it->second;
        // The name becomes a file name in the movies folder: keep it a bare name.
        if (name.empty() || !is_ascii(name) || name.find_first_of("/:\\") != std::string::npos || name == "." ||
            name == "..")
            return invalid(name_key);

        MenuMovie movie;
        const std::string keys_key = "movie_keys[" + number + "]";
        if (const auto it = keys.find(keys_key); it != keys.end() && !it->second.empty()) {
            const auto pieces = split_commas(it->second, SIZE_MAX);
            for (std::size_t i = 0; i < pieces.size() && i < 20; ++i) {
                const auto k = t::parse_u32(t::trim(pieces[i]));
                if (!k) return invalid(keys_key);
                if (*k == 0) break;
                if (!movie.keys.empty() && *k <= movie.keys.back()) return invalid(keys_key);
                movie.keys.push_back(*k);
            }
        }

        for (std::uint64_t m = 0;; ++m) {
            const std::string text_key = "movie" + number + "_text[" + std::to_string(m) + "]";
            const auto it = keys.find(text_key);
            if (it == keys.end()) break;
            const auto pieces = split_commas(it->second, 7);
            if (pieces.size() < 7) return invalid(text_key);
            std::uint32_t v[6];
            for (int i = 0; i < 6; ++i) {
                const auto x = t::parse_u32(t::trim(pieces[i]));
                if (!x) return invalid(text_key);
                v[i] = *x;
            }
            if (v[0] > 1 || v[1] > 255 || v[2] > 255 || v[3] > 255 || v[4] == 0 || v[4] >= v[5] ||
                !is_ascii(pieces[6]))
                return invalid(text_key);
            movie.subtitles.push_back({std::string(t::trim(pieces[6])), v[4], v[5], v[0] == 1,
                                       {static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2]),
                                        static_cast<std::uint8_t>(v[3])}});
        }
        movie.name = t::ascii_upper(std::string_view(name).substr(0, 15));
        movies.push_back(std::move(movie));
    }
}

}  // namespace olvex::import::menu_movies
