// labels: formats
// The fuzz seed sets: one per target, and each binary seed a file its reader accepts,
// so fuzzing starts past the header checks.
#include "fixtures/fuzz_seeds.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <unistd.h>

#include "formats/import/anm.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/gxa.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/lbm.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/pvo.hpp"
#include "formats/import/qvb.hpp"
#include "formats/import/rob.hpp"
#include "formats/import/sfx.hpp"
#include "formats/import/splash_le.hpp"
#include "formats/import/glide_splash_dll/splash_pe.hpp"
#include "formats/import/texture_bank.hpp"
#include "formats/import/ykd.hpp"

namespace fs = std::filesystem;
using Bytes = std::span<const std::uint8_t>;

TEST(FuzzSeeds, OneSetPerTarget) {
    std::set<std::string> targets;
    for (const auto& entry : fs::directory_iterator(fs::path(KELVA_SOURCE_DIR) / "fuzz"))
        if (entry.path().extension() == ".cpp") targets.insert(entry.path().stem().string());
    const auto sets = kelva_fixtures::fuzz_seed_sets();
    std::set<std::string> named;
    for (const auto& [name, seeds] : sets) {
        named.insert(name);
        EXPECT_FALSE(seeds.empty()) << name;
    }
    EXPECT_EQ(named, targets);
}

TEST(FuzzSeeds, BinarySeedsReadWithTheirReaders) {
    namespace im = olvex::import;
    const auto sets = kelva_fixtures::fuzz_seed_sets();
    // The first seed of each binary target, read as the target reads it.
    const std::map<std::string, std::function<bool(Bytes)>> readers = {
        {"media_anm", [](Bytes b) { return im::anm::parse_anm(b).ok(); }},
        {"media_fnt", [](Bytes b) { return im::fnt::parse_fnt(b).ok(); }},
        {"media_gxa", [](Bytes b) { return im::gxa::parse_gxa(b).ok(); }},
        {"media_qvb", [](Bytes b) { return im::qvb::parse_qvb(b).ok(); }},
        {"media_sfx", [](Bytes b) { return im::sfx::parse_sfx(b).ok(); }},
        {"media_ykd", [](Bytes b) { return im::ykd::parse_ykd(b).ok(); }},
        {"media_pictures", [](Bytes b) { return im::lbm::parse_lbm(b.subspan(1)).ok(); }},
        {"models_model3d", [](Bytes b) { return im::model3d::parse_model3d(b).ok(); }},
        {"models_pvo", [](Bytes b) { return im::pvo::parse_pvo(b).ok(); }},
        {"models_rob", [](Bytes b) { return im::rob::parse_rob(b).ok(); }},
        {"models_splash", [](Bytes b) { return im::glide_splash::parse_glide_splash(b).ok(); }},
        {"maps_kvx", [](Bytes b) { return im::kvx::load_kvx(b.subspan(1)).ok(); }},
    };
    for (const auto& [name, read] : readers) {
        ASSERT_TRUE(sets.count(name)) << name;
        const auto& seed = sets.at(name).front();
        EXPECT_TRUE(read(seed)) << name;
    }
    // The other shapes of the multi-reader targets.
    const auto& pictures = sets.at("media_pictures");
    EXPECT_TRUE(im::lbm::parse_pcx(Bytes(pictures[2]).subspan(1)).ok());
    EXPECT_TRUE(im::software_texture::parse_texture_bank(Bytes(pictures[3]).subspan(1)).ok());
    EXPECT_TRUE(im::glide_splash_dll::parse_glide_splash_dll(sets.at("models_splash")[1]).ok());
}

TEST(FuzzSeeds, WrittenOneFilePerSeed) {
    const fs::path dir = fs::temp_directory_path() / ("kelva-seeds-" + std::to_string(::getpid()));
    const std::size_t n = kelva_fixtures::write_fuzz_seeds(dir);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, n);
    EXPECT_GT(fs::file_size(dir / "media_anm" / "seed-0"), 1280u);  // past the ANM header the reader checks
    fs::remove_all(dir);
}
