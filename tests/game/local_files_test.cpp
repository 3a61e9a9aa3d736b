// labels: game
#include "game/local_files.hpp"

#include <gtest/gtest.h>

#include "fixtures/cht_writer.hpp"
#include "fixtures/tools.hpp"
#include "game/cheat_files.hpp"

namespace fs = std::filesystem;
using namespace kelva_game;
using kelva_fixtures::TempDir;

namespace {
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(LocalFiles, WriteReplacesWholeAndLeavesNoTemporaries) {
    TempDir dir;
    const fs::path target = dir / "nested" / "deeper" / "file.bin";
    ASSERT_TRUE(local_files::write_file_atomic(target, bytes_of("first version, long")).ok());
    ASSERT_TRUE(local_files::write_file_atomic(target, bytes_of("second")).ok());
    EXPECT_EQ(kelva_fixtures::read_file(target), "second");
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(local_files::read_file(target).value(), bytes_of("second"));
}

TEST(LocalFiles, ReadMissingIsNothingAndFailuresNameThePath) {
    TempDir dir;
    EXPECT_FALSE(local_files::read_file(dir / "absent").value().has_value());
    auto folder = local_files::read_file(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message(), "reading " + dir.path().string());
}

TEST(LocalFiles, FailedWriteKeepsTheOldContent) {
    TempDir dir;
    const fs::path target = dir / "keep.txt";
    kelva_fixtures::write_file(target, "old");
    fs::create_directories(dir / "blocker");
    // The target's folder is a file: the write cannot happen.
    kelva_fixtures::write_file(dir / "plainfile", "x");
    auto failed = local_files::write_file_atomic(dir / "plainfile" / "inner.txt", bytes_of("new"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "writing " + (dir / "plainfile" / "inner.txt").string());
    // Renaming over a folder fails; the folder and other files stay.
    auto over_folder = local_files::write_file_atomic(dir / "blocker", bytes_of("new"));
    EXPECT_FALSE(over_folder.ok());
    EXPECT_TRUE(fs::is_directory(dir / "blocker"));
    EXPECT_EQ(kelva_fixtures::read_file(target), "old");
}

TEST(LocalFiles, LocalRootMustLieOutsideTheInstall) {
    TempDir dir;
    const fs::path install = dir / "Saltmere";
    fs::create_directories(install / "maps");
    struct Case {
        fs::path folder;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {install, "cache must be outside the original install: " + fs::canonical(install).string()},
        {install / "maps" / "new", "cache must be outside the original install: " +
                                       (fs::canonical(install) / "maps" / "new").string()},
        {dir / "Saltmere2", ""},
        {dir / "state" / "kelva", ""},
        {dir / "state" / ".." / "Saltmere", "cache path must not contain parent traversal"},
        {fs::path(), "cannot make an empty path absolute"},
    };
    for (const auto& c : cases) {
        auto result = local_files::check_outside_install(install, c.folder);
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok()) << c.folder << ": " << result.error().message();
            EXPECT_TRUE(result.value().is_absolute());
        } else {
            ASSERT_FALSE(result.ok()) << c.folder;
            EXPECT_EQ(result.error().message(), c.error);
        }
    }
}

TEST(CheatFiles, LocalRootFirstThenInstallThenEmpty) {
    TempDir dir;
    const fs::path install = dir / "install";
    const fs::path local = dir / "local";
    fs::create_directories(install);
    EXPECT_EQ(cheats::read_cheat_file(install, local).value(), cheats::empty_cheat_file());

    const auto install_bytes = kelva_fixtures::cht_file({{8, 1}});
    const std::string install_text(install_bytes.begin(), install_bytes.end());
    kelva_fixtures::write_file(install / "SALTMERE.CHT", install_text);
    EXPECT_EQ(cheats::read_cheat_file(install, local).value().get("drno"), 1u);

    auto file = cheats::empty_cheat_file();
    ASSERT_TRUE(file.set("drevil", 3).ok());
    ASSERT_TRUE(cheats::save_cheat_file(install, local, file).ok());
    EXPECT_EQ(cheats::read_cheat_file(install, local).value(), file);
    EXPECT_EQ(kelva_fixtures::read_file(install / "SALTMERE.CHT"), install_text);  // never written
    EXPECT_EQ(fs::file_size(local / "SALTMERE.CHT"), 256u);
}

TEST(CheatFiles, BadFilesAndRootsFail) {
    TempDir dir;
    const fs::path install = dir / "install";
    const fs::path local = dir / "local";
    fs::create_directories(local);
    fs::create_directories(install);
    kelva_fixtures::write_file(local / "SALTMERE.CHT", std::string(255, '\0'));
    kelva_fixtures::write_file(install / "SALTMERE.CHT", std::string(256, '\0'));
    auto bad = cheats::read_cheat_file(install, local);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().chained(),
              (local / "SALTMERE.CHT").string() + ": Parse error: CHT file must be exactly 256 bytes, got 255");

    auto inside = cheats::read_cheat_file(install, install / "state");
    ASSERT_FALSE(inside.ok());
    EXPECT_EQ(inside.error().message().rfind("cache must be outside the original install: ", 0), 0u);
    EXPECT_FALSE(cheats::save_cheat_file(install, install, cheats::empty_cheat_file()).ok());
    EXPECT_EQ(kelva_fixtures::read_file(install / "SALTMERE.CHT"), std::string(256, '\0'));
}

TEST(CheatFiles, SavecheatsThroughTheLocalSaver) {
    TempDir dir;
    const fs::path install = dir / "install";
    fs::create_directories(install);
    auto saver = std::make_shared<cheats::LocalCheatFileSaver>(install, dir / "local");
    auto state = cheats::Cheats::ready(cheats::empty_cheat_file(), saver);
    ASSERT_TRUE(state.apply("moonraker").ok());
    ASSERT_TRUE(state.apply("savecheats").ok());
    const auto written = cheats::read_cheat_file(install, dir / "local").value();
    EXPECT_EQ(written.get("moonraker"), 1u);
    EXPECT_EQ(written.get("savecheats"), 0u);
}

namespace {
const char* kSystemIni = "[system]\ntask_system = on\nanimation_system = off\n[debug]\nnode_marker = yes\n";
}  // namespace

TEST(CheatTransfer, ImportAndExport) {
    TempDir dir;
    const fs::path install = dir / "install";
    const fs::path local = dir / "local";
    fs::create_directories(install);
    kelva_fixtures::write_file(install / "SYSTEM.INI", kSystemIni);
    auto state = cheats::Cheats::ready(cheats::empty_cheat_file());
    cheats::CheatTransfer transfer;

    // Nothing pending: nothing happens.
    cheats::carry_out_transfer(transfer, state, install, local);
    EXPECT_FALSE(transfer.message);

    ASSERT_TRUE(state.apply("drno").ok());
    transfer.request = cheats::CheatTransferRequest::Export;
    cheats::carry_out_transfer(transfer, state, install, local);
    EXPECT_EQ(transfer.message, "SALTMERE.CHT exported");
    EXPECT_FALSE(transfer.request);
    EXPECT_EQ(cheats::read_cheat_file(install, local).value().get("drno"), 1u);

    // Import takes the file's values.
    auto file = cheats::empty_cheat_file();
    ASSERT_TRUE(file.set("yeahbaby", 9).ok());
    ASSERT_TRUE(cheats::save_cheat_file(install, local, file).ok());
    transfer.request = cheats::CheatTransferRequest::Import;
    cheats::carry_out_transfer(transfer, state, install, local);
    EXPECT_EQ(transfer.message, "SALTMERE.CHT imported");
    // The three switches come from SYSTEM.INI, as at start-up.
    ASSERT_TRUE(file.set("task", 1).ok());
    ASSERT_TRUE(file.set("nodemarker", 1).ok());
    EXPECT_EQ(state.storage().value(), file);

    // A broken file leaves the state alone; so does an unavailable one on export.
    kelva_fixtures::write_file(local / "SALTMERE.CHT", "short");
    transfer.request = cheats::CheatTransferRequest::Import;
    cheats::carry_out_transfer(transfer, state, install, local);
    EXPECT_EQ(transfer.message, "import failed: " + (local / "SALTMERE.CHT").string() +
                                    ": Parse error: CHT file must be exactly 256 bytes, got 5");
    EXPECT_EQ(state.storage().value(), file);
    cheats::Cheats unavailable;
    transfer.request = cheats::CheatTransferRequest::Export;
    cheats::carry_out_transfer(transfer, unavailable, install, local);
    EXPECT_EQ(transfer.message, "export failed: cheat storage is not initialized");
    EXPECT_EQ(kelva_fixtures::read_file(local / "SALTMERE.CHT"), "short");
    EXPECT_FALSE(fs::exists(install / "SALTMERE.CHT"));
}

TEST(CheatLoading, SystemIniSwitchesOverrideTheFile) {
    TempDir dir;
    const fs::path install = dir / "install";
    const fs::path local = dir / "local";
    fs::create_directories(install);
    kelva_fixtures::write_file(install / "SYSTEM.INI", kSystemIni);
    const auto bytes = kelva_fixtures::cht_file({{3, 0}, {4, 7}, {1, 0}, {8, 1}});
    kelva_fixtures::write_file(install / "SALTMERE.CHT", std::string(bytes.begin(), bytes.end()));
    const auto file = cheats::load_cheat_file(install, local).value();
    EXPECT_EQ(file.get("task"), 1u);
    EXPECT_EQ(file.get("animation"), 0u);
    EXPECT_EQ(file.get("nodemarker"), 1u);
    EXPECT_EQ(file.get("drno"), 1u);

    auto state = cheats::load_cheats(install, local);
    ASSERT_TRUE(state.storage().ok());
    EXPECT_TRUE(state.has_saver());
    ASSERT_TRUE(state.apply("savecheats").ok());
    EXPECT_TRUE(fs::exists(local / "SALTMERE.CHT"));
}

TEST(CheatLoading, FailuresMakeTheStateUnavailable) {
    struct Case {
        const char* what;
        std::optional<std::string> system_ini;
        std::string expected;  // after "SALTMERE.CHT: "
    };
    TempDir dir;
    const fs::path install = dir / "install";
    fs::create_directories(install);
    const std::string ini_path = (install / "SYSTEM.INI").string();
    const Case cases[] = {
        {"no SYSTEM.INI", std::nullopt, "reading " + ini_path + ": No such file or directory"},
        {"not UTF-8", std::string("[system]\n\xff\n"), "reading " + ini_path + ": stream did not contain valid UTF-8"},
        {"no task_system", std::string("[system]\nanimation_system=1\n[debug]\nnode_marker=1\n"),
         "SYSTEM.INI [system] task_system missing"},
        {"no animation_system", std::string("[system]\ntask_system=1\n[debug]\nnode_marker=1\n"),
         "SYSTEM.INI [system] animation_system missing"},
        {"no node_marker", std::string("[system]\ntask_system=1\nanimation_system=0\n"),
         "SYSTEM.INI [debug] node_marker missing"},
    };
    for (const auto& c : cases) {
        fs::remove(install / "SYSTEM.INI");
        if (c.system_ini) kelva_fixtures::write_file(install / "SYSTEM.INI", *c.system_ini);
        auto state = cheats::load_cheats(install, dir / "local");
        EXPECT_EQ(state.inspect().error, "SALTMERE.CHT: " + c.expected) << c.what;
        EXPECT_TRUE(state.has_saver());
    }
    // A settings file the reader refuses reports the reader's error.
    kelva_fixtures::write_file(install / "SYSTEM.INI", "[system]\ntask_system = maybe\n");
    const auto refused = cheats::load_cheats(install, dir / "local").inspect().error;
    EXPECT_TRUE(refused.starts_with("SALTMERE.CHT: Parse error: ")) << refused;
}
