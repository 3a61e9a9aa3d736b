#include "assets/disc/ini_value.hpp"

#include "formats/import/ini_text.hpp"

namespace kelva_assets::disc {

namespace t = olvex::import::ini_text;

std::optional<std::string_view> ini_value(std::string_view text, std::string_view section, std::string_view key) {
    std::string_view current;  // the empty section until the first header
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        const std::string_view line = t::trim(text.substr(start, end - start));
        start = end + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = t::trim(line.substr(1, line.size() - 2));
        } else if (t::equals_ascii_nocase(current, section)) {
            const auto eq = line.find('=');
            if (eq != std::string_view::npos && t::equals_ascii_nocase(t::trim(line.substr(0, eq)), key))
                return t::trim(line.substr(eq + 1));
        }
        if (lf == std::string_view::npos) break;
    }
    return std::nullopt;
}

}  // namespace kelva_assets::disc
