#include "app/window_settings.hpp"

#include <cstdlib>
#include <string_view>

namespace kelva_app {

namespace {

// At most one leading "+", then ASCII digits only, within 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace

PrimaryWindow primary_window_from(const std::string& title, const std::optional<std::string>& window_size,
                                  const std::optional<std::string>& present_mode) {
    PrimaryWindow w;
    w.title = title;
    w.fit_canvas_to_parent = true;
    if (window_size) {
        std::string_view v = *window_size;
        size_t x = v.find('x');
        if (x != std::string_view::npos) {
            auto width = parse_u32(v.substr(0, x));
            auto height = parse_u32(v.substr(x + 1));
            if (width && height && *width != 0 && *height != 0) {
                w.width = *width;
                w.height = *height;
                w.scale_factor = 1.0f;
                w.scale_factor_override.reset();
            }
        }
    }
    if (present_mode) {
        if (*present_mode == "vsync") w.present_mode = PresentMode::AutoVsync;
        else if (*present_mode == "novsync") w.present_mode = PresentMode::AutoNoVsync;
    }
    return w;
}

PrimaryWindow primary_window(const std::string& title) {
    auto size = env("KELVA_WINDOW_SIZE");
    auto mode = env("KELVA_PRESENT_MODE");
    return primary_window_from(title, size, mode);
}

}  // namespace kelva_app
