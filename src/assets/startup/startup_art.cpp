#include "assets/startup/startup_art.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "assets/source/fingerprint.hpp"
#include "assets/source/install_index.hpp"
#include "assets/startup/dos_raster.hpp"
#include "assets/startup/picture_names.hpp"
#include "assets/startup/raster.hpp"
#include "assets/startup/title_text.hpp"
#include "base/utf8.hpp"
#include "formats/import/col.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/glide_splash_dll/splash_pe.hpp"
#include "formats/import/gxa.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/splash_le.hpp"
#include "text/bitmap_font.hpp"

namespace kelva_assets::startup {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
using source::ByteBuffer;

namespace {

constexpr char kLibrary[] = "3DfxSpl2.dll";
constexpr char kTitle[] = "system/STARTUP2.GXA";
constexpr char kOverlay[] = "splash/glide2x_emu.ovl";
constexpr char kFingerprintFile[] = "startup/source.txt";
constexpr std::uint32_t kTitleWidth = 640;
constexpr std::uint32_t kTitleHeight = 480;
constexpr std::uint32_t kTextBaseline = 467;

struct TitleText {
    const char* file;
    const char* text;
};
constexpr std::array<TitleText, 4> kTitles = {{
    {"title.png", "Loading..."},
    {"title-preparing.png", "Preparing menu and HUD..."},
    {"title-menu.png", "Loading menu..."},
    {"title-sound.png", "Loading sound..."},
}};

std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

struct StartupInputs {
    ByteBuffer library;
    ByteBuffer title;
    ByteBuffer font;
    std::optional<ByteBuffer> overlay;

    void feed(source::InputFingerprint& f) const {
        f.u32(kStartupFormat);
        f.bytes(library);
        f.bytes(title);
        f.bytes(font);
        f.optional_bytes(overlay);
    }
};

Result<ByteBuffer> read_resolved(const source::OriginalSource& source, std::string_view path,
                                 std::string* resolved = nullptr) {
    auto name = source::normalize_separators(source, path);
    if (!name) return name.error();
    if (resolved) *resolved = *name;
    return source.read(*name);
}

Status write_picture(source::ExportOutput& output, const std::string& name, const raster::Picture& picture) {
    const std::string path = "startup/" + name;
    if (auto s = output.write_png(path, picture.view()); !s)
        return s.error().context(fmt::format("startup: writing {}", path));
    return {};
}

bool all_pictures_present(const source::ExportOutput& output, bool overlay) {
    if (any_splash_missing(output, "startup", 0, kSplashPictures)) return false;
    if (overlay && any_dos_splash_missing(output, "startup", 0, kDosSplashPictures)) return false;
    return std::all_of(kTitles.begin(), kTitles.end(),
                       [&](const TitleText& t) { return output.exists(std::string("startup/") + t.file); });
}

Status export_splash(const raster::WindowsSplash& splash, source::ExportOutput& output) {
    const auto n = static_cast<std::uint32_t>(splash.frames.size());
    const std::uint32_t cadence = splash.frame_rate;
    if (cadence == 0) return Error("startup: splash frame rate is 0");
    auto hold = raster::render_splash_frame(splash, splash.pending_draws, 1.0f);
    if (!hold) return hold.error().context("startup: splash");
    // Two buffers take turns, each darkening further on its turn.
    std::array<raster::Picture, 2> fade = {*hold, *hold};
    for (std::uint32_t i = 0; i < kSplashPictures; ++i) {
        raster::Picture picture;
        if (i < n) {
            auto frame = raster::render_splash_frame(splash, splash.frames[i], splash_brightness(i));
            if (!frame) return frame.error().context(fmt::format("startup: splash frame {}", i));
            picture = std::move(*frame);
        } else {
            const std::uint32_t d = i - n;
            raster::Picture& buffer = fade[d % 2];
            const float k = 1.0f - static_cast<float>(fade_out_step(d, cadence)) / 255.0f;
            for (std::size_t p = 0; p < buffer.rgba.size(); p += 4)
                for (std::size_t c = 0; c < 3; ++c) {
                    const float v = static_cast<float>(buffer.rgba[p + c]) * k;
                    buffer.rgba[p + c] = static_cast<std::uint8_t>(std::min(std::max(v, 0.0f), 255.0f));
                }
            picture = buffer;
        }
        if (auto s = write_picture(output, fmt::format("splash-{:02}.png", i), picture); !s) return s;
    }
    return {};
}

Status export_titles(const olvex::import::gxa::GxaFrame& frame, const kelva_text::bitmap_font::Font& font,
                     source::ExportOutput& output) {
    if (frame.rgba.size() < std::size_t{kTitleWidth} * kTitleHeight * 4 || frame.palette.size() < 768)
        return Error("startup: title pixel count is invalid");
    const auto pixels = static_cast<std::ptrdiff_t>(kTitleWidth * kTitleHeight * 4);
    raster::Picture base{std::vector<std::uint8_t>(frame.rgba.begin(), frame.rgba.begin() + pixels), kTitleWidth,
                         kTitleHeight};
    std::array<std::array<std::uint8_t, 3>, 256> six{};
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t c = 0; c < 3; ++c) six[i][c] = static_cast<std::uint8_t>(frame.palette[i * 3 + c] >> 2);
    const std::span<const std::uint8_t, 768> palette(frame.palette.data(), 768);
    const auto colour = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        const std::uint32_t packed =
            tinted_palette_colour(palette, olvex::import::col::nearest_palette_index(six, r | g << 8 | b << 16));
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                                           static_cast<std::uint8_t>(packed >> 16)};
    };
    const auto version_colour = colour(32, 32, 32);
    const auto status_colour = colour(50, 0, 0);
    draw_title_text(font, "Version 1.0.1.0", 10, kTextBaseline, base.rgba, version_colour);
    for (const TitleText& t : kTitles) {
        raster::Picture picture = base;
        const std::uint32_t x = 630u - kelva_text::bitmap_font::text_width(font, t.text);
        draw_title_text(font, t.text, x, kTextBaseline, picture.rgba, status_colour);
        if (auto s = write_picture(output, t.file, picture); !s) return s;
    }
    return {};
}

}  // namespace

std::optional<std::string> gui_low_font(std::string_view text) {
    using olvex::import::ini_text::equals_ascii_nocase;
    std::optional<std::string> found;
    bool in_system = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            in_system = equals_ascii_nocase(line.substr(1, line.size() - 2), "system");
            continue;
        }
        const auto eq = line.find('=');
        if (!in_system || eq == std::string_view::npos) continue;
        if (equals_ascii_nocase(trim(line.substr(0, eq)), "gui_low_font"))
            found = std::string(trim(line.substr(eq + 1)));
    }
    return found;
}

std::uint32_t tinted_palette_colour(std::span<const std::uint8_t, 768> p, std::uint8_t index) {
    const std::size_t at = std::size_t{index} * 3;
    const std::uint32_t r = p[at] * std::uint32_t{p[483]} / 255;
    const std::uint32_t g = p[at + 1] * std::uint32_t{p[484]} / 255;
    const std::uint32_t b = p[at + 2] * std::uint32_t{p[485]} / 255;
    return r | g << 8 | b << 16;
}

float splash_brightness(std::uint32_t frame) {
    if (frame < 24) return 0.0f;
    return std::min(static_cast<float>(frame - 24) * 0.125f, 1.0f);
}

std::uint32_t fade_out_step(std::uint32_t d, std::uint32_t cadence) {
    const std::uint64_t past = d == 0 ? 0 : d - 1;
    return static_cast<std::uint32_t>(past * 102 / (2 * std::uint64_t{cadence}));
}

Status export_startup_art(const source::OriginalSource& source, source::ExportOutput& output) {
    StartupInputs in;
    const auto library_name = source::find_by_file_name(source, kLibrary);
    if (!library_name) return Error("startup: installed 3DfxSpl2.dll is missing");
    auto library = source.read(*library_name);
    if (!library) return library.error();
    in.library = std::move(*library);

    auto title = read_resolved(source, kTitle);
    if (!title) return title.error();
    in.title = std::move(*title);

    auto system = read_resolved(source, "SYSTEM.INI");
    if (!system) return system.error();
    const std::string_view system_text(reinterpret_cast<const char*>(system->data()), system->size());
    if (!kelva_base::valid_utf8(system_text))
        return Error("startup: SYSTEM.INI is not UTF-8", "", std::nullopt, {"invalid UTF-8"});
    const auto font_setting = gui_low_font(system_text);
    if (!font_setting) return Error("startup: SYSTEM.INI [system] gui_low_font is missing");
    std::string font_path;
    auto font_bytes = read_resolved(source, *font_setting, &font_path);
    if (!font_bytes) return font_bytes.error();
    in.font = std::move(*font_bytes);
    auto fnt = olvex::import::fnt::parse_fnt(in.font);
    if (!fnt) return fnt.error().to_error().context(fmt::format("startup: {}", font_path));
    const auto font = kelva_text::bitmap_font::font_from_fnt(*fnt);

    if (const source::SourceEntry* overlay = source::find_entry(source.index(), kOverlay)) {
        auto bytes = source.read(overlay->name);
        if (!bytes) return bytes.error();
        in.overlay = std::move(*bytes);
    }

    const std::string fingerprint = source::fingerprint_text(in);
    if (source::text_from_bytes(output.read(kFingerprintFile)) == fingerprint &&
        all_pictures_present(output, in.overlay.has_value()))
        return {};

    auto splash = olvex::import::glide_splash_dll::parse_glide_splash_dll(in.library);
    if (!splash) return splash.error().to_error().context(fmt::format("startup: {}", *library_name));
    auto gxa = olvex::import::gxa::parse_gxa(in.title);
    if (!gxa) return gxa.error().to_error().context(fmt::format("startup: {}", kTitle));
    if (gxa->frames.size() != 1) return Error(fmt::format("startup: {}: expected one title frame", kTitle));
    const auto& frame = gxa->frames[0];
    if (frame.width != kTitleWidth || frame.height != kTitleHeight)
        return Error(fmt::format("startup: {}: unsupported title dimensions", kTitle));

    // From here an interrupted export leaves no fingerprint, so the next run starts over.
    if (auto s = output.remove(kFingerprintFile); !s) return s;
    if (auto s = export_splash(*splash, output); !s) return s;
    if (in.overlay) {
        auto dos = olvex::import::glide_splash::parse_glide_splash(*in.overlay);
        if (!dos) return dos.error().to_error().context(fmt::format("startup: {}", kOverlay));
        for (std::uint32_t j = 0; j < kDosSplashPictures; ++j) {
            auto picture = dos_raster::render_splash_frame(*dos, j + 1);
            if (!picture) return picture.error().context(fmt::format("startup: {}", kOverlay));
            if (auto s = write_picture(output, fmt::format("splash-dos-{:02}.png", j), *picture); !s) return s;
        }
    }
    if (auto s = export_titles(frame, font, output); !s) return s;
    return output.write(kFingerprintFile,
                        std::span(reinterpret_cast<const std::uint8_t*>(fingerprint.data()), fingerprint.size()));
}

Status export_startup(const std::filesystem::path& install_root, const std::filesystem::path& cache_root) {
    const install::GameInstall install{install_root};
    auto index = source::index_install(install);
    if (!index) return index.error().context("startup: locating installed 3DfxSpl2.dll");
    auto cache = source::CacheFolder::open(install, cache_root);
    if (!cache) return cache.error();
    return export_startup_art(*index, *cache);
}

}  // namespace kelva_assets::startup
