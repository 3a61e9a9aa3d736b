#pragma once
// MENU.INI movie definitions of [page3]: per movie its file name, key numbers
// and subtitle lines with their timing.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace olvex::import::menu_movies {

struct MovieSubtitle {
    std::string text;  // ASCII
    std::uint32_t start = 0;  // at least 1
    std::uint32_t stop = 0;   // above start
    bool always = false;
    std::array<std::uint8_t, 3> byte_values{};
    bool operator==(const MovieSubtitle&) const = default;
};

struct MenuMovie {
    std::string name;  // upper-case, at most 15 characters; a bare file name
    std::vector<std::uint32_t> keys;
    std::vector<MovieSubtitle> subtitles;
    bool operator==(const MenuMovie&) const = default;
};

// Movies 0, 1, 2 ... in order. Errors read
// "MENU.INI [page3] {key}: invalid cinematic definition".
kelva_base::Result<std::vector<MenuMovie>> parse_menu_movies(std::string_view text);

}  // namespace olvex::import::menu_movies
