#include "assets/environment/builders.hpp"

#include <fmt/core.h>

#include <limits>

#include "formats/import/ini_text.hpp"

namespace kelva_assets::environment {

using kelva_base::Error;
using kelva_base::Result;
namespace t = olvex::import::ini_text;

namespace {

template <class T>
Result<std::vector<T>> number_list(std::string_view text) {
    constexpr std::int64_t lo = std::numeric_limits<T>::min();
    constexpr std::int64_t hi = std::numeric_limits<T>::max();
    std::vector<T> out;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = t::trim(text.substr(0, comma));
        // Unsigned pieces take an optional "+" only, as parse_decimal does for a zero minimum.
        const auto value = t::parse_decimal(piece, lo, hi);
        if (!value) return Error(t::decimal_error(piece, lo, hi));
        out.push_back(static_cast<T>(*value));
        if (comma == std::string_view::npos) return out;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

Result<std::vector<RgbaFrame>> effect_frames(std::string_view effect, const olvex::import::qvb::QvbImage& image,
                                             const olvex::import::qvb::Palette& palette, std::uint32_t first,
                                             std::uint32_t last) {
    std::vector<RgbaFrame> out;
    for (std::uint64_t f = first; f <= last; ++f) {
        const std::vector<std::uint8_t>* indices = nullptr;
        if (f == 0) indices = &image.pixels;
        else if (f - 1 < image.frames.size()) indices = &image.frames[f - 1];
        if (!indices) return Error(fmt::format("{}: image {} frame {} missing", effect, image.image_number, f));
        out.push_back(olvex::import::qvb::qvb_frame_rgba(image, *indices, &palette));
    }
    return out;
}

Result<std::vector<std::int32_t>> number_list_i32(std::string_view text) { return number_list<std::int32_t>(text); }
Result<std::vector<std::uint8_t>> number_list_u8(std::string_view text) { return number_list<std::uint8_t>(text); }

}  // namespace kelva_assets::environment
