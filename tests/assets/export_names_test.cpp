// labels: exportbase assets
#include "assets/startup/picture_names.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "assets/disc/data_leader.hpp"
#include "assets/source/install_texts.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/settings_ini_writer.hpp"
#include "fixtures/vrel_def_writer.hpp"

using namespace kelva_assets::startup;

namespace {

// An output whose only files are the ones listed.
class ListedOutput final : public kelva_assets::source::ExportOutput {
public:
    explicit ListedOutput(std::vector<std::string> files) : files_(std::move(files)) {}
    std::optional<kelva_assets::source::ByteBuffer> read(std::string_view) const override { return std::nullopt; }
    bool exists(std::string_view path) const override {
        asked.emplace_back(path);
        return std::find(files_.begin(), files_.end(), path) != files_.end();
    }
    kelva_base::Status remove(std::string_view) override { return {}; }
    kelva_base::Status write(std::string_view, kelva_base::Bytes) override { return {}; }
    mutable std::vector<std::string> asked;

private:
    std::vector<std::string> files_;
};

}  // namespace

TEST(PictureNames, OverlayPictures) {
    struct Case { const char* path; std::uint32_t frame; std::optional<std::string> name; };
    const Case cases[] = {
        {"SYSTEM\\Loading.GXA", 3, "overlay/loading-03.png"},
        {"system/load_2.gxa", 123, "overlay/load_2-123.png"},
        {"system/sub/x.gxa", 1, std::nullopt},  // the stem holds a "/"
        {"system/LOAD.PCX", 1, std::nullopt},
        {"systems/load.gxa", 1, std::nullopt},
        {"system/.gxa", 1, std::nullopt},
        {"system/lo-ad.gxa", 1, std::nullopt},
        {"system/load.gxa", 65536, std::nullopt},
        {"system", 1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(overlay_picture_name(c.path, c.frame), c.name) << c.path;
    EXPECT_EQ(overlay_frame_picture_name("system/load.gxa", 12, 4), "overlay/load-12+4.png");
    EXPECT_EQ(overlay_frame_picture_name("system/load.gxa", 12, 65536), std::nullopt);
    EXPECT_EQ(overlay_frame_picture_name("x/load.gxa", 12, 4), std::nullopt);
}

TEST(PictureNames, NumberedSplashPictures) {
    ListedOutput out({"startup/splash-00.png", "startup/splash-01.png", "startup/splash-dos-00.png"});
    EXPECT_FALSE(any_splash_missing(out, "startup", 0, 2));
    EXPECT_TRUE(any_splash_missing(out, "startup", 0, 3));
    EXPECT_EQ(out.asked.back(), "startup/splash-02.png");
    EXPECT_FALSE(any_splash_missing(out, "startup", 5, 5));  // empty range
    EXPECT_TRUE(any_dos_splash_missing(out, "startup", 0, 2));
    EXPECT_EQ(out.asked.back(), "startup/splash-dos-01.png");
    ListedOutput wide({"s/splash-100.png"});
    EXPECT_FALSE(any_splash_missing(wide, "s", 100, 101));
}

TEST(DataLeader, BlanksWholeSectorsAndRoundsToFrames) {
    auto sector = [] {
        std::vector<std::uint8_t> s(2352, 0x55);
        s[0] = 0;
        std::fill(s.begin() + 1, s.begin() + 11, 0xFF);
        s[11] = 0;
        return s;
    };
    std::vector<std::uint8_t> small(11, 0x55);
    EXPECT_EQ(kelva_assets::disc::blank_data_leader(small), 0u);
    EXPECT_EQ(small, std::vector<std::uint8_t>(11, 0x55));
    std::vector<std::uint8_t> two = sector();
    auto second = sector();
    two.insert(two.end(), second.begin(), second.end());
    two.insert(two.end(), 1000, 0x33);
    EXPECT_EQ(kelva_assets::disc::blank_data_leader(two), 4704u);
    EXPECT_EQ(two[4703], 0);
    EXPECT_EQ(two[4704], 0x33);
    std::vector<std::uint8_t> shifted(3, 0x44);
    auto s3 = sector();
    shifted.insert(shifted.end(), s3.begin(), s3.end());
    shifted.insert(shifted.end(), 100, 0x33);
    EXPECT_EQ(kelva_assets::disc::blank_data_leader(shifted), 2356u);
    std::vector<std::uint8_t> audio(5000, 0x12);
    EXPECT_EQ(kelva_assets::disc::blank_data_leader(audio), 0u);
    // A sector cut short by the end of the buffer: everything goes, never past the end.
    std::vector<std::uint8_t> cut = sector();
    cut.resize(1001);
    EXPECT_EQ(kelva_assets::disc::blank_data_leader(cut), 1001u);
    EXPECT_EQ(kelva_assets::disc::track_message("/d/game.gog", 7, "short read"), "/d/game.gog track 7: short read");
}

TEST(InstallTexts, ScriptDefinitionsAndUserKeys) {
    kelva_fixtures::MemorySource src;
    src.add("VREL386/vrel386.def", kelva_fixtures::VrelDefWriter::sample());
    auto defs = kelva_assets::source::read_script_definitions(src);
    ASSERT_TRUE(defs.ok()) << defs.error().chained();
    kelva_fixtures::MemorySource broken;
    broken.add("vrel386/VREL386.DEF", "[functions]\nnot a function line at all\n");
    auto bad = kelva_assets::source::read_script_definitions(broken);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "vrel386/VREL386.DEF");
    EXPECT_EQ(bad.error().causes().size(), 1u);
    kelva_fixtures::MemorySource none;
    EXPECT_EQ(kelva_assets::source::read_script_definitions(none).error().chained(),
              "missing original file vrel386/VREL386.DEF");

    auto ini = kelva_fixtures::keys_ini_sample();
    ini.set("input", "user_key_up", "5").set("input", "user_key_d", "9");
    auto keys = kelva_assets::source::read_user_keys(ini.text(), 42);
    ASSERT_TRUE(keys.ok()) << keys.error().chained();
    EXPECT_EQ(*keys, (kelva_assets::source::UserKeys{{5, 0, 0, 0, 0, 0, 0, 9}, 42}));
    EXPECT_FALSE(kelva_assets::source::read_user_keys("[input]\n", 1).ok());
}
