#include "formats/gltf/texture_png.hpp"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace olvex::gltf::texture_cache {

std::vector<std::uint8_t> indexed_frame_to_rgba(const TextureImage& image, std::span<const std::uint8_t> indices,
                                                const Palette* palette) {
    return olvex::import::qvb::qvb_frame_rgba(image, indices, palette);
}

std::vector<std::uint8_t> flip_rows(std::span<const std::uint8_t> rgba, std::uint32_t width) {
    if (width == 0) return {rgba.begin(), rgba.end()};
    const std::size_t row = std::size_t(width) * 4;
    const std::size_t rows = rgba.size() / row;
    std::vector<std::uint8_t> out;
    out.reserve(rgba.size());
    for (std::size_t r = rows; r-- > 0;) out.insert(out.end(), rgba.begin() + std::ptrdiff_t(r * row), rgba.begin() + std::ptrdiff_t((r + 1) * row));
    // A partial last row, if any, keeps its place at the end.
    out.insert(out.end(), rgba.begin() + std::ptrdiff_t(rows * row), rgba.end());
    return out;
}

namespace {
std::span<const std::uint8_t> frame_indices(const TextureImage& image, std::size_t frame, bool& ok) {
    ok = true;
    if (frame == 0) return image.pixels;
    if (frame - 1 >= image.frames.size()) {
        ok = false;
        return {};
    }
    return image.frames[frame - 1];
}
}  // namespace

std::optional<std::vector<std::uint8_t>> opaque_frame_to_rgba(const Palette* cache_palette, const TextureImage& image,
                                                              std::size_t frame) {
    bool ok = false;
    const auto indices = frame_indices(image, frame, ok);
    if (!ok) return std::nullopt;
    auto rgba = flip_rows(indexed_frame_to_rgba(image, indices, cache_palette), image.width);
    const Palette* palette = cache_palette ? cache_palette : (image.palette ? &*image.palette : nullptr);
    const std::uint8_t fill[3] = {palette ? (*palette)[0] : std::uint8_t(0), palette ? (*palette)[1] : std::uint8_t(0),
                                  palette ? (*palette)[2] : std::uint8_t(0)};
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        if (rgba[i + 3] == 0) {
            rgba[i] = fill[0];
            rgba[i + 1] = fill[1];
            rgba[i + 2] = fill[2];
        }
        rgba[i + 3] = 255;
    }
    return rgba;
}

namespace {

struct Sink {
    std::vector<std::uint8_t> bytes;
};

void write_to_sink(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}

void flush_nothing(png_structp) {}

// Runs the libpng calls; kept free of objects with destructors because a
// libpng error returns here through longjmp.
bool write_png(Sink* sink, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba, bool fast,
               png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, write_to_sink, flush_nothing);
    png_set_compression_level(png, fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, fast ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgba + std::size_t(y) * width * 4);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> rgba, bool fast) {
    if (width == 0 || height == 0 || std::uint64_t(width) * height * 4 != rgba.size()) return std::nullopt;
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
    Sink sink;
    std::vector<png_bytep> rows(height);
    if (!write_png(&sink, width, height, rgba.data(), fast, rows.data())) return std::nullopt;
    return std::move(sink.bytes);
}

std::optional<Frames> encode_texture_frames(const TextureImage& image, bool opaque, const Palette* bank_palette,
                                            bool fast, std::size_t first, std::size_t end) {
    Frames out;
    for (std::size_t f = first; f < end; ++f) {
        std::vector<std::uint8_t> rgba;
        if (opaque) {
            auto converted = opaque_frame_to_rgba(bank_palette, image, f);
            if (!converted) return std::nullopt;
            rgba = std::move(*converted);
        } else {
            bool ok = false;
            const auto indices = frame_indices(image, f, ok);
            if (!ok) return std::nullopt;
            rgba = flip_rows(indexed_frame_to_rgba(image, indices, bank_palette), image.width);
        }
        auto png = encode_png(image.width, image.height, rgba, fast);
        if (!png) return std::nullopt;
        out.push_back(std::move(*png));
    }
    return out;
}

}  // namespace olvex::gltf::texture_cache
