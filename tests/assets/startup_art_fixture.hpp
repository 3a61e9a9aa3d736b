#pragma once
// Inputs of the start-up art export from the fixture writers: a splash library
// whose hold picture is full-screen white, the DOS overlay, a 640x480 title
// and a font, named as the install holds them.
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/fnt_writer.hpp"
#include "fixtures/gxa_writer.hpp"
#include "fixtures/splash_animation_writer.hpp"
#include "fixtures/splash_le_writer.hpp"
#include "fixtures/splash_pe_writer.hpp"

namespace startup_fixture {

using kelva_fixtures::ByteVec;

inline std::string text_of(const ByteVec& b) { return std::string(b.begin(), b.end()); }

// 90 empty frames, then a white square over the whole screen lit past white as the final draw.
inline std::string splash_library() {
    using namespace kelva_fixtures;
    AnimPayload p = minimal_anim_payload();
    AnimMeshFields quad;
    quad.vertices = {{-2, -2, -1, 0, 0, 1}, {2, -2, -1, 0, 0, 1}, {2, 2, -1, 0, 0, 1}, {-2, 2, -1, 0, 0, 1}};
    quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad.faces = {{0, 1, 2}, {0, 2, 3}};
    p.meshes = anim_meshes(1, {quad});
    std::vector<ByteVec> commands = {cmd_camera(std::numbers::pi_v<float> / 2, anim_identity()), cmd_material(0),
                                     cmd_lighting({10, 10, 10, 0, 0, 0, 0})};
    for (int i = 0; i < 90; ++i) commands.push_back(cmd_frame_end());
    commands.push_back(cmd_draw(0, anim_identity()));
    commands.push_back(cmd_end());
    p.commands = concat(commands);
    return text_of(write_splash_library(p.bytes()));
}

inline std::string dos_overlay() {
    return text_of(kelva_fixtures::write_splash_executable(kelva_fixtures::build_splash_image().bytes));
}

// Palette (6-bit): entry 7 grey 32, entry 9 red 50, entry 161 white, the rest dark blue.
inline ByteVec title_palette() {
    ByteVec six(768, 0);
    for (std::size_t i = 0; i < 256; ++i) six[i * 3 + 2] = 20;
    auto set = [&](std::size_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        six[i * 3] = r, six[i * 3 + 1] = g, six[i * 3 + 2] = b;
    };
    set(7, 32, 32, 32), set(9, 50, 0, 0), set(161, 63, 63, 63);
    return six;
}

inline std::string title_gxa(std::int16_t width = 640, std::int16_t height = 480, int frames = 1) {
    ByteVec indices(std::size_t(width) * height, 3);
    std::vector<kelva_fixtures::GxaFrameFields> f(frames, kelva_fixtures::gxa_packed_frame(width, height, 1, indices));
    return text_of(kelva_fixtures::write_gxa_image("STARTUP2", title_palette(), f));
}

// Glyphs from ' ' on: each 4x6 solid block of index 1.
inline std::string title_font() {
    kelva_fixtures::FntFields f;
    f.pixel_size = 8;
    for (int c = 32; c < 128; ++c) f.glyphs.push_back(kelva_fixtures::fnt_block_glyph(4, 6, 1));
    f.palette = {0, 0, 0, 63, 63, 63};
    return text_of(kelva_fixtures::write_fnt(f));
}

inline std::vector<std::pair<std::string, std::string>> startup_files(bool overlay) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"win/3DFXSPL2.DLL", splash_library()},
        {"system/STARTUP2.GXA", title_gxa()},
        {"SYSTEM.INI", "[system]\ngui_low_font=fonts/LOW.FNT\n"},
        {"fonts/LOW.FNT", title_font()},
    };
    if (overlay) files.emplace_back("splash/GLIDE2X_EMU.OVL", dos_overlay());
    return files;
}

}  // namespace startup_fixture
