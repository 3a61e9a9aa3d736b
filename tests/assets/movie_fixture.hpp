#pragma once
// A synthetic install with menu movies: MENU.INI items and definitions,
// SYSTEM.INI, the subtitle font and Smacker movies from the test encoder.
#include <filesystem>
#include <string>
#include <vector>

#include "assets/source/install_index.hpp"
#include "fixtures/fnt_writer.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/menu_ini_writer.hpp"
#include "fixtures/smacker_writer.hpp"
#include "fixtures/tools.hpp"

namespace movie_fixture {

namespace fs = std::filesystem;
using kelva_fixtures::SectionedIni;


inline std::string text_of(const kelva_fixtures::ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline kelva_fixtures::SmackerTrack track(std::uint32_t rate, bool stereo, bool sixteen, bool dpcm) {
    kelva_fixtures::SmackerTrack t;
    t.present = true;
    t.rate = rate;
    t.stereo = stereo;
    t.sixteen_bit = sixteen;
    t.dpcm = dpcm;
    return t;
}

// A 640x240 movie shown with doubled lines, as the menu plays them.
inline kelva_fixtures::SmackerMovie menu_movie(std::array<kelva_fixtures::SmackerTrack, 7> tracks = {},
                                        std::uint32_t height = 240, std::uint32_t flags = 4) {
    auto m = kelva_fixtures::smacker_sample_movie('4', 640, height, 3, tracks, 7);
    m.flags = flags;
    return m;
}

// The PCM a decoder must give for track k: the writer's input, frame after frame.
inline std::vector<std::uint8_t> written_pcm(const kelva_fixtures::SmackerMovie& m, std::size_t k) {
    std::vector<std::uint8_t> out;
    for (const auto& f : m.frames)
        if (f.audio[k]) out.insert(out.end(), f.audio[k]->begin(), f.audio[k]->end());
    return out;
}

inline std::string font_bytes() {
    kelva_fixtures::FntFields f;
    f.glyphs = {kelva_fixtures::fnt_block_glyph(2, 3, 1)};
    f.palette = {0, 0, 0, 63, 63, 63};
    return text_of(kelva_fixtures::write_fnt(f));
}

// MENU.INI with two movies and [page3] items for the given actions.
inline SectionedIni menu_with_actions(const std::vector<int>& actions, const std::string& intro_keys = "1, 3") {
    SectionedIni ini = kelva_fixtures::menu_ini_sample();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const auto at = static_cast<std::uint32_t>(i + 2);
        kelva_fixtures::set_page_key(ini, 3, "text", at, "Movie");
        kelva_fixtures::set_page_key(ini, 3, "selectable", at, "1");
        kelva_fixtures::set_page_key(ini, 3, "action", at, std::to_string(actions[i]));
    }
    kelva_fixtures::set_movie(ini, 0, "intro.smk", intro_keys, {"1,255,255,255,1,2,Long ago"});
    return ini;
}

struct MovieInstall {
    kelva_fixtures::TempDir store;
    fs::path root;
    kelva_fixtures::TempDir cache;

    explicit MovieInstall(const std::string& drive = "", const SectionedIni& menu = menu_with_actions({301, 302})) {
        kelva_fixtures::InstallBuilder b(store.path());
        kelva_fixtures::make_install_layout(b.root());
        b.file("MENU.INI", menu.text());
        b.file("SYSTEM.INI", drive.empty() ? "[system]\n" : "[system]\nanimation_drive=" + drive + "\n");
        b.file("fonts/TAVSEL.FNT", font_bytes());
        root = b.root();
    }
    void file(const std::string& relative, const std::string& bytes) {
        fs::create_directories((root / relative).parent_path());
        kelva_fixtures::write_file(root / relative, bytes);
    }
    kelva_assets::source::InstallIndex index() const {
        auto i = kelva_assets::source::index_install({*kelva_assets::source::is_install(root)});
        EXPECT_TRUE(i.ok());
        return *i;
    }
    std::string cached(const std::string& name) const { return kelva_fixtures::read_file(cache / ("movies/" + name)); }
};

inline const kelva_fixtures::SmackerMovie& sounding_movie() {
    static const auto m = menu_movie({track(22050, true, true, true)});
    return m;
}
inline const std::string& sounding_bytes() {
    static const std::string b = text_of(kelva_fixtures::write_smacker_movie(sounding_movie()));
    return b;
}
inline const std::string& silent_bytes() {
    static const std::string b = text_of(kelva_fixtures::write_smacker_movie(menu_movie()));
    return b;
}

}  // namespace movie_fixture
