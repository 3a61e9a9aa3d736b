// labels: console
#include "console/install_storage.hpp"

#include <gtest/gtest.h>

#include "console/preferences.hpp"
#include "formats/import/cpf.hpp"
#include "fixtures/cpf_writer.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using namespace kelva_console;
using kelva_fixtures::TempDir;

namespace {

struct Folders {
    TempDir dir;
    fs::path install = dir / "install";
    fs::path local = dir / "local";
    Folders() { fs::create_directories(install); }
};

void put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    kelva_fixtures::write_file(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TEST(ConsoleFiles, NoFileKeepsDefaults) {
    Folders f;
    auto console = console_for_install(f.install, f.local);
    EXPECT_FALSE(console.preference_error);
    EXPECT_EQ(console.preferences, editor::ConsolePreferences{});
    EXPECT_EQ(console.lines.size(), 2u);
    EXPECT_TRUE(console.storage);
}

TEST(ConsoleFiles, LocalFileWinsAndValuesAreTakenIn) {
    Folders f;
    kelva_fixtures::CpfFields install_fields;
    install_fields.font = 1;
    put(f.install / "SALTMERE.CPF", kelva_fixtures::cpf_file(install_fields));
    EXPECT_EQ(console_for_install(f.install, f.local).preferences.font, 1u);

    kelva_fixtures::CpfFields local_fields;
    local_fields.shadow = 1;  // never taken
    local_fields.colors = {1, 2, 3, 4};
    local_fields.hex_lines = 0;  // below 2 reads as 1
    local_fields.paper_disabled = 1;
    local_fields.background = 77;
    local_fields.screen_limit = 512;
    fs::create_directories(f.local);
    put(f.local / "SALTMERE.CPF", kelva_fixtures::cpf_file(local_fields));
    auto console = console_for_install(f.install, f.local);
    EXPECT_FALSE(console.preference_error);
    const auto& p = console.preferences;
    EXPECT_EQ(p.font, 0u);
    EXPECT_EQ(p.shadow, 0u);
    EXPECT_EQ(p.colors, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(p.hex_lines, 1);
    EXPECT_EQ(p.paper_disabled, 1u);
    EXPECT_EQ(p.background, 77);
    EXPECT_EQ(p.screen_limit, 512);
}

TEST(ConsoleFiles, ProblemsBecomeThePreferenceError) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;  // after "SALTMERE.CPF: "
    };
    kelva_fixtures::CpfFields bad_colour;
    bad_colour.colors = {0, 16, 0, 0};
    bad_colour.font = 1;
    auto short_file = kelva_fixtures::cpf_file();
    short_file.pop_back();
    kelva_fixtures::CpfFields other_version;
    other_version.signature = "2.1";
    Folders f;
    const std::string path = (f.local / "SALTMERE.CPF").string();
    const Case cases[] = {
        {"39 bytes", short_file, path + ": Parse error: CPF file must be exactly 40 bytes, got 39"},
        {"signature 2.1", kelva_fixtures::cpf_file(other_version), path + ": Parse error: CPF signature must be 2.0"},
        {"bad colour", kelva_fixtures::cpf_file(bad_colour), "unsupported GUI color index"},
    };
    fs::create_directories(f.local);
    for (const auto& c : cases) {
        put(f.local / "SALTMERE.CPF", c.bytes);
        auto console = console_for_install(f.install, f.local);
        ASSERT_TRUE(console.preference_error) << c.what;
        EXPECT_EQ(*console.preference_error, "SALTMERE.CPF: " + c.error) << c.what;
        ASSERT_EQ(console.lines.size(), 4u);
        EXPECT_EQ(console.lines[2], (editor::ConsoleLine{*console.preference_error, true}));
        EXPECT_EQ(console.lines[3], (editor::ConsoleLine{"", false}));
    }
    // The values of a file with a bad colour are still taken in.
    EXPECT_EQ(console_for_install(f.install, f.local).preferences.font, 1u);
}

TEST(ConsoleFiles, HexLinesBelowTwoReadAsOne) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {1, 1}, {-5, 1}, {2, 2}, {7, 7}};
    for (const auto& [stored, taken] : cases) {
        Folders f;
        kelva_fixtures::CpfFields fields;
        fields.hex_lines = stored;
        put(f.install / "SALTMERE.CPF", kelva_fixtures::cpf_file(fields));
        auto console = console_for_install(f.install, f.local);
        EXPECT_FALSE(console.preference_error) << stored;
        EXPECT_EQ(console.preferences.hex_lines, taken) << stored;
    }
}

TEST(ConsoleFiles, UnreadableLocalFileStopsTheSearch) {
    Folders f;
    kelva_fixtures::CpfFields fields;
    fields.font = 1;
    put(f.install / "SALTMERE.CPF", kelva_fixtures::cpf_file(fields));
    fs::create_directories(f.local / "SALTMERE.CPF");  // a folder where the file should be
    auto console = console_for_install(f.install, f.local);
    ASSERT_TRUE(console.preference_error);
    const std::string expected = "SALTMERE.CPF: reading " + (f.local / "SALTMERE.CPF").string();
    EXPECT_EQ(console.preference_error->rfind(expected, 0), 0u) << *console.preference_error;
    EXPECT_EQ(console.preferences, editor::ConsolePreferences{});  // the install's file was not taken
}

TEST(ConsoleFiles, LocalRootInsideTheInstallIsRefused) {
    Folders f;
    put(f.install / "SALTMERE.CPF", kelva_fixtures::cpf_file());
    auto console = console_for_install(f.install, f.install / "state");
    ASSERT_TRUE(console.preference_error);
    EXPECT_EQ(console.preference_error->rfind("SALTMERE.CPF: cache must be outside the original install: ", 0), 0u);
    EXPECT_FALSE(console.storage->save(console.preferences).ok());
    EXPECT_FALSE(console.storage->write_log("x").ok());
    EXPECT_FALSE(fs::exists(f.install / "state"));
}

TEST(ConsoleFiles, SaveAndWriteGoToTheLocalRoot) {
    Folders f;
    auto console = console_for_install(f.install, f.local);
    console.preferences.font = 1;
    ASSERT_TRUE(console.storage->save(console.preferences).ok());
    const auto written = kelva_fixtures::read_file(f.local / "SALTMERE.CPF");
    ASSERT_EQ(written.size(), 40u);
    EXPECT_EQ(olvex::import::cpf::parse_cpf(std::vector<std::uint8_t>(written.begin(), written.end())).value(),
              console.preferences);
    ASSERT_TRUE(console.storage->write_log(preferences::log_text(console.lines)).ok());
    EXPECT_EQ(kelva_fixtures::read_file(f.local / "CONSOLE.LOG"), " SaltMere Console\n> \n");
    EXPECT_FALSE(fs::exists(f.install / "SALTMERE.CPF"));
    EXPECT_EQ(console_for_install(f.install, f.local).preferences.font, 1u);
}
