// labels: worlddocs
// The demo world through the Environment, Player inputs and Actor models steps
// of a real export: the documents match the checked-in ones, and exporting
// again leaves every file as it was. Set KELVA_UPDATE_GOLDEN=1 to rewrite them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <fmt/core.h>

#include "assets/scene/world_export.hpp"
#include "base/digest.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using kelva_fixtures::TempDir;

namespace {

const fs::path kGolden = fs::path(KELVA_SOURCE_DIR) / "tests" / "assets" / "golden";

bool updating() {
    const char* flag = std::getenv("KELVA_UPDATE_GOLDEN");
    return flag && std::string(flag) == "1";
}

// Compares `text` with the golden file `name`, or rewrites it when asked to.
void expect_golden(const std::string& name, const std::string& text) {
    if (updating()) {
        kelva_fixtures::write_file(kGolden / name, text);
        return;
    }
    ASSERT_TRUE(fs::is_regular_file(kGolden / name)) << name;
    EXPECT_EQ(text, kelva_fixtures::read_file(kGolden / name)) << name;
}

// "path size blake3" per file, in path order.
std::string manifest(const fs::path& folder, const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths) {
        const std::string bytes = kelva_fixtures::read_file(folder / path);
        out += fmt::format("{} {} {}\n", path, bytes.size(),
                           kelva_base::blake3_hex(kelva_base::Bytes(
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    }
    return out;
}

// Every file under `folder`, relative, "/" separated, sorted.
std::vector<std::string> files_under(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> step_outputs(const fs::path& cache, const std::string& world) {
    std::vector<std::string> out = {world + ".environment", world + ".player"};
    for (const std::string& file : files_under(cache))
        if (file.rfind(world + ".player-models/", 0) == 0) out.push_back(file);
    return out;
}

}  // namespace

TEST(WorldDocuments, TheDemoWorldsMatchTheirGoldenDocumentsAndARerunChangesNoFile) {
    TempDir dir;
    const fs::path game = dir / "game";
    ASSERT_TRUE(kelva_fixtures::write_demo_install(game, {.second_world = true}));
    const kelva_assets::install::GameInstall install{game};
    const fs::path cache = dir / "cache";
    for (const char* world : {"1", "2"}) {
        auto st = kelva_assets::scene::export_world_quiet(install, world, cache / (std::string(world) + ".glb"));
        ASSERT_TRUE(st) << world << ": " << st.error().chained();
    }

    // World 2 has no terrain: its documents are small enough to read in review.
    expect_golden("world2.environment", kelva_fixtures::read_file(cache / "2.environment"));
    expect_golden("world2.player", kelva_fixtures::read_file(cache / "2.player"));
    const auto models = step_outputs(cache, "2");
    ASSERT_GT(models.size(), 2u) << "the weapon models are written";
    expect_golden("world2.player-models", manifest(cache, {models.begin() + 2, models.end()}));
    // World 1's 256 x 256 grids are kept as digests.
    expect_golden("world1.digests", manifest(cache, step_outputs(cache, "1")));

    // Everything the export wrote is dated in the past; a rerun that rewrote a
    // file would date it now.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::map<std::string, std::string> before;
    for (const std::string& file : files_under(cache)) {
        before[file] = kelva_fixtures::read_file(cache / file);
        fs::last_write_time(cache / file, past);
    }
    for (const char* world : {"1", "2"}) {
        auto st = kelva_assets::scene::export_world_quiet(install, world, cache / (std::string(world) + ".glb"));
        ASSERT_TRUE(st) << world << ": " << st.error().chained();
    }
    const auto after = files_under(cache);
    ASSERT_EQ(after.size(), before.size());
    for (const std::string& file : after) {
        EXPECT_EQ(kelva_fixtures::read_file(cache / file), before[file]) << file;
        EXPECT_EQ(fs::last_write_time(cache / file), past) << file << " was written again";
    }
}
