#include "assets/environment/step.hpp"

#include <fmt/core.h>

#include <cmath>

#include "assets/environment/builders.hpp"
#include "assets/environment/effects.hpp"
#include "assets/environment/grids.hpp"
#include "assets/environment/lighting.hpp"
#include "assets/script/scripts_builder.hpp"
#include "formats/import/col.hpp"
#include "formats/import/fog_ini.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/qvb.hpp"
#include "formats/import/surface_ini.hpp"
#include "formats/import/world_ini.hpp"

namespace kelva_assets::environment {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
namespace t = olvex::import::ini_text;
namespace wi = olvex::import::world_ini;
namespace qvb = olvex::import::qvb;
namespace src = kelva_assets::source;

namespace {

// Larger skies are refused by the document check; their pixels are never expanded.
constexpr std::uint32_t kMaxSkySide = 8192;

Error decimal_failure(std::string_view text, std::int64_t lo, std::int64_t hi) { return Error(t::decimal_error(text, lo, hi)); }

// A world integer: absent or 0 takes the default.
Result<std::int32_t> world_integer(std::string_view ini, std::uint32_t id, std::string_view key, std::int32_t fallback) {
    const std::string_view text = wi::world_ini_value(ini, key, id).value_or("0");
    const auto v = t::parse_decimal(text, INT32_MIN, INT32_MAX);
    if (!v) return decimal_failure(text, INT32_MIN, INT32_MAX).context(fmt::format("world {}: {}", id, key));
    return *v == 0 ? fallback : static_cast<std::int32_t>(*v);
}

// A world angle in radians, from a value below 2048.
Result<double> world_angle(std::string_view ini, std::uint32_t id, std::string_view key) {
    const std::string_view text = wi::world_ini_value(ini, key, id).value_or("0");
    const auto v = t::parse_decimal(text, 0, 65535);
    if (!v) return decimal_failure(text, 0, 65535).context(fmt::format("world {}: {}", id, key));
    if (*v >= 2048) return Error(fmt::format("world {}: {} must be below 2048", id, key));
    return (static_cast<double>(*v) * 6.2831852) * 0.00048828125;
}

Result<Rgb> world_rgb(std::string_view ini, std::uint32_t id, std::string_view key, std::string_view fallback) {
    const std::string message = fmt::format("world {}: {} requires three RGB bytes", id, key);
    auto bytes = number_list_u8(wi::world_ini_value(ini, key, id).value_or(fallback));
    if (!bytes) return std::move(bytes).error().context(message);
    if (bytes->size() != 3) return Error(message);
    return Rgb{(*bytes)[0], (*bytes)[1], (*bytes)[2]};
}

// -trunc(16000 * f32(trig)), the multiplication in single precision.
float sun_axis(double trig) { return -std::trunc(static_cast<float>(trig) * 16000.0f); }

Result<qvb::QvbImage> single_image(const qvb::TextureBank& bank, std::string empty, std::string multi) {
    if (bank.empty()) return Error(std::move(empty));
    if (bank.size() != 1 || !bank.front().frames.empty()) return Error(std::move(multi));
    return bank.front();
}

Result<std::optional<SunImage>> sun_image(const src::OriginalSource& source, std::string_view ini, std::uint32_t id) {
    const auto name = wi::world_ini_value(ini, "world_sunimg", id);
    if (!name) return std::optional<SunImage>{};
    const std::string path = fmt::format("fxart/{}", *name);
    KELVA_TRY_ASSIGN(const std::string found, src::normalize_separators(source, path));
    const std::string context = fmt::format("world {}: sun {}", id, path);
    auto bytes = source.read(found);
    if (!bytes) return std::move(bytes).error().context(context);
    auto bank = qvb::parse_qvb(*bytes);
    if (!bank) return bank.error().to_error().context(context);
    KELVA_TRY_ASSIGN(const qvb::QvbImage image,
                     single_image(*bank, fmt::format("world {}: empty sun QVB {}", id, path),
                                  fmt::format("world {}: unsupported multi-frame sun QVB", id)));
    KELVA_TRY_ASSIGN(const double theta, world_angle(ini, id, "world_sunangle"));
    KELVA_TRY_ASSIGN(const double phi, world_angle(ini, id, "world_sunskew"));
    KELVA_TRY_ASSIGN(const std::int32_t scale, world_integer(ini, id, "world_sunscale", 12800));
    if (scale < 1 || scale > 32767) return Error(fmt::format("world {}: invalid world_sunscale", id));
    const float k = image.texture_scale == 0 ? 256.0f : static_cast<float>(image.texture_scale);
    KELVA_TRY_ASSIGN(const Rgb color, world_rgb(ini, id, "world_sunimgrgb", "255,255,200"));
    SunImage sun;
    sun.size = {image.width, image.height};
    sun.alpha = image.pixels;
    sun.color = color;
    sun.center = {sun_axis(std::sin(theta)), sun_axis(std::cos(theta)), sun_axis(std::sin(phi))};
    const float s = static_cast<float>(scale) / 100.0f * k * 0.00390625f * 0.5f;
    sun.half_size = {static_cast<float>(image.width) * s, static_cast<float>(image.height) * s};
    return std::optional<SunImage>{std::move(sun)};
}

Result<SkyImage> sky_image(const src::OriginalSource& source, std::string_view ini, std::uint32_t id,
                           std::string_view sky_name) {
    const std::string path = fmt::format("fxart/{}", sky_name);
    KELVA_TRY_ASSIGN(const auto bytes, src::read_original(source, path));
    auto bank = qvb::parse_qvb(bytes);
    if (!bank) return bank.error().to_error().context(fmt::format("sky {}", path));
    KELVA_TRY_ASSIGN(const qvb::QvbImage image, single_image(*bank, "empty sky QVB", "unsupported multi-frame sky QVB"));
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    KELVA_TRY_ASSIGN(const auto col_bytes, src::read_original(source, stem + ".COL"));
    auto palette = olvex::import::col::parse_col_palette(col_bytes);
    if (!palette) return palette.error().to_error();
    SkyImage sky;
    sky.width = image.width;
    sky.height = image.height;
    if (sky.width <= kMaxSkySide && sky.height <= kMaxSkySide) {
        sky.rgba.reserve(image.pixels.size() * 4);
        for (std::uint8_t p : image.pixels) {
            const auto& c = palette->entries[p];
            sky.rgba.insert(sky.rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    KELVA_TRY_ASSIGN(sky.sun, sun_image(source, ini, id));
    KELVA_TRY_ASSIGN(const std::int32_t level, world_integer(ini, id, "world_skylevel", -3500));
    KELVA_TRY_ASSIGN(const std::int32_t scale, world_integer(ini, id, "world_skyscale", 2000));
    sky.level = static_cast<float>(level);
    sky.scale = static_cast<float>(scale);
    const std::string_view speed = wi::world_ini_value(ini, "world_skyspeed", id).value_or("0");
    const auto v = t::parse_decimal(speed, 0, 255);
    if (!v) return decimal_failure(speed, 0, 255).context(fmt::format("world {}: world_skyspeed", id));
    sky.speed = static_cast<std::uint8_t>(*v);
    return sky;
}

Result<std::optional<std::int32_t>> last_vantle_i32(std::string_view system_ini, std::string_view key,
                                                    std::string_view context) {
    std::optional<std::int32_t> last;
    for (std::string_view text : vantle_values(system_ini, key)) {
        const auto v = t::parse_decimal(text, INT32_MIN, INT32_MAX);
        if (!v) return decimal_failure(text, INT32_MIN, INT32_MAX).context(std::string(context));
        last = static_cast<std::int32_t>(*v);
    }
    return last;
}

Result<FogTable> fog_table(const src::OriginalSource& source, std::uint32_t id) {
    for (const std::string name : {fmt::format("fxart/FOG{}.INI", id), std::string("fxart/FOG.INI")}) {
        const src::SourceEntry* entry = src::find_entry(source.index(), name);
        if (!entry) continue;
        KELVA_TRY_ASSIGN(const std::string text, source.read_text(entry->name));
        auto parsed = olvex::import::fog_ini::parse_fog_ini(text);
        if (!parsed) return std::move(parsed).error().context(fmt::format("world {}: {}", id, name));
        FogTable out{};
        for (std::size_t i = 0; i < 64; ++i) out[i / 4][i % 4] = (*parsed)[i];
        return out;
    }
    return FogTable{};
}

}  // namespace

std::vector<std::string_view> vantle_values(std::string_view system_ini, std::string_view key) {
    std::vector<std::string_view> out;
    bool inside = false;
    for (std::string_view line : t::split_lines(system_ini)) {
        line = t::trim(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            inside = t::equals_ascii_nocase(line.substr(1, line.size() - 2), "vantle");
            continue;
        }
        if (!inside) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (t::equals_ascii_nocase(t::trim(line.substr(0, eq)), key)) out.push_back(t::trim(line.substr(eq + 1)));
    }
    return out;
}

Result<Environment> build_environment(const src::OriginalSource& source, const EnvironmentInputs& in) {
    KELVA_TRY_ASSIGN(const std::string world_ini, src::read_original_text(source, "WORLD.INI"));
    KELVA_TRY_ASSIGN(const std::string system_text, src::read_original_text(source, "SYSTEM.INI"));
    const std::uint32_t id = in.id;
    Environment env;

    if (in.world) {
        KELVA_TRY_ASSIGN(const auto disable, last_vantle_i32(system_text, "sky_disable", "SYSTEM.INI [vantle] sky_disable"));
        const auto sky_name = wi::world_ini_value(world_ini, "world_skyfx", id);
        if (disable != 1 && sky_name) {
            auto sky = sky_image(source, world_ini, id, *sky_name);
            if (!sky) return std::move(sky).error().context(fmt::format("world {}: world_skyfx", id));
            env.sky = std::move(*sky);
        }
    }

    KELVA_TRY_ASSIGN(env.background, world_rgb(world_ini, id, "world_fogrgb", "0,0,0"));

    std::optional<float> front, back;
    for (auto [key, slot] : {std::pair{std::string_view("front_plane"), &front}, std::pair{std::string_view("back_plane"), &back}})
        for (std::string_view text : vantle_values(system_text, key)) {
            const auto v = t::parse_decimal(text, INT32_MIN, INT32_MAX);
            if (!v) return decimal_failure(text, INT32_MIN, INT32_MAX).context(fmt::format("SYSTEM.INI [vantle] {}", key));
            *slot = static_cast<float>(*v);
        }
    if (!front) return Error("SYSTEM.INI [vantle] missing front_plane");
    if (!back) return Error("SYSTEM.INI [vantle] missing back_plane");
    KELVA_TRY_ASSIGN(const std::int32_t far_plane, world_integer(world_ini, id, "world_back_plane", static_cast<std::int32_t>(*back)));
    const float near_plane = *front;
    const float far_f = static_cast<float>(far_plane);
    if (!(near_plane > 0.0f && near_plane < far_f)) return Error(fmt::format("world {}: invalid front_plane/back_plane range", id));
    env.clipping = {near_plane, far_f};

    KELVA_TRY_ASSIGN(env.fog_table, fog_table(source, id));

    std::vector<std::uint8_t> heights_layer;
    if (in.world && in.terrain) {
        auto layer = olvex::import::wld::wld_plane(*in.terrain, 0);
        if (!layer) return layer.error().to_error();
        heights_layer = std::move(*layer);
        if (const auto wave = wi::world_ini_value(world_ini, "world_wave", id)) {
            KELVA_TRY_ASSIGN(const Vec3 parameters, wave_parameters(*wave, id));
            auto textures = olvex::import::wld::wld_plane(*in.terrain, 2);
            if (!textures) return textures.error().to_error();
            KELVA_TRY_ASSIGN(env.water, water_grid(parameters, *textures));
        }
    }

    auto lighting = wi::world_lighting(world_ini, id);
    if (!lighting) return lighting.error().to_error();
    env.model_lighting = ModelLighting{lighting->ambient, lighting->sun,
                                       {-lighting->sun_direction[0], -lighting->sun_direction[1], lighting->sun_direction[2]}};
    if (in.world && in.terrain) env.terrain_lighting = terrain_lighting(heights_layer, env.model_lighting);

    auto system = olvex::import::menu_ini::load_system_ini(system_text);
    if (!system) return system.error().to_error();
    if (map_lighting_needed(system->system)) {
        KELVA_TRY_ASSIGN(const std::string file, map_file_name(in.map));
        const std::string path = "maps/" + file;
        KELVA_TRY_ASSIGN(const auto map_bytes, src::read_original(source, path));
        auto map = olvex::import::kvx::load_kvx(map_bytes);
        if (!map) return map.error().to_error().context(fmt::format("world {}: lighting map {}", id, path));
        std::vector<LightScript> scripts;
        // No map record marks a script as running a lighting program, so none is
        // refused here; map_lighting keeps the refusal for a listing that can say so.
        for (const auto& s : olvex::import::kvx::kvx_script_listing(*map, nullptr)) scripts.push_back({s.name, false});
        KELVA_TRY_ASSIGN(auto lights, map_lighting(*map, id, system->system, scripts));
        env.prelighting = std::move(lights.prelighting);
        env.object_lights = std::move(lights.object_lights);
    }

    const auto scale = system->three_dfx.text_scale.value_or(std::pair<std::int32_t, std::int32_t>{4, 2});
    const auto layout = qvb::glide::glide_texture_layout(
        1, 1, qvb::glide::TextScale{static_cast<std::uint32_t>(scale.first), static_cast<std::uint32_t>(scale.second)});
    if (!layout) return Error(layout.error().message());
    env.texture_scale = {scale.first, scale.second};

    if (in.world && in.terrain) {
        auto shift = wi::world_scapeshift(world_ini, id);
        if (!shift) return shift.error().to_error();
        env.terrain_heights = terrain_heights(heights_layer, static_cast<std::int16_t>(*shift));
    }

    auto ambient = wi::world_ambient_fx(world_ini, id);
    if (!ambient) return ambient.error().to_error();
    if (!in.map_records) return Error(fmt::format("world {}: map records missing", id));
    std::set<std::uint16_t> script_keys;
    if (in.script_programs) {
        script_keys = flat_texture_keys(*in.script_programs);
    } else {
        // Only the programs are wanted; the document itself is written by another step.
        KELVA_TRY_ASSIGN(const auto scripts, kelva_assets::script::build_scripts(*in.map_records, source, id));
        std::vector<const kelva_vrel::Program*> programs;
        for (const auto& [name, actor] : scripts.actors) programs.push_back(&actor.program);
        script_keys = flat_texture_keys(programs);
    }
    KELVA_TRY_ASSIGN(env.effects, export_effect_images(source, system->system, *in.map_records, in.palette,
                                                       static_cast<std::int16_t>(*ambient), script_keys));

    KELVA_TRY_ASSIGN(const std::string surface_text, src::read_original_text(source, "SURFACE.INI"));
    auto surfaces = olvex::import::surface_ini::parse_surface_assignments(surface_text);
    if (!surfaces) return std::move(surfaces).error().context("parse SURFACE.INI");
    env.water_textures = water_texture_keys(*surfaces);

    env.world_palette = world_palette(in.palette);
    KELVA_TRY(validate_environment(env));
    return env;
}

Status export_environment(const src::OriginalSource& source, const EnvironmentInputs& inputs, std::string_view stem,
                          src::ExportOutput& output) {
    KELVA_TRY_ASSIGN(const Environment env, build_environment(source, inputs));
    const std::string json = environment_json(env);
    return output.write(fmt::format("{}.environment", stem),
                        kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
}

}  // namespace kelva_assets::environment
