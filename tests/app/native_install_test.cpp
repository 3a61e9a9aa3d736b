// labels: launch
#include <gtest/gtest.h>

#include "assets/source/install_source.hpp"
#include "app/native_install.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_app::native_install;
namespace fs = std::filesystem;

TEST(RememberedFolder, DocumentForms) {
    EXPECT_EQ(*decode_remembered("\"/games/Saltmere\""), "/games/Saltmere");
    EXPECT_EQ(*decode_remembered(" \"/a\\\"b\\\\c\\u00e9\" \r\n\t"), "/a\"b\\c\xc3\xa9");
    for (const char* bad : {"", "{}", "5", "\"a\" x", "\"a\"\"b\"", "null", "[\"a\"]"})
        EXPECT_FALSE(decode_remembered(bad).ok()) << bad;
    EXPECT_EQ(*encode_remembered("/g/a\"b\\c\n\x01/\xc3\xa9"), "\"/g/a\\\"b\\\\c\\n\\u0001/\xc3\xa9\"");
    auto bad = encode_remembered(fs::path("/g/\xff"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().chained(), "path contains invalid UTF-8 characters");
}

TEST(RememberedFolder, AcceptRememberAndLocate) {
    kelva_fixtures::TempDir tmp;
    fs::path root = fs::canonical(kelva_fixtures::make_install_layout(tmp / "store" / "Saltmere"));
    fs::path file = tmp / "state" / "install.json";
    // Choosing the store folder above the install stores the install's root.
    auto accepted = accept_folder((tmp / "store").string(), file);
    ASSERT_TRUE(accepted.ok()) << accepted.error().chained();
    EXPECT_EQ(*accepted, root);
    EXPECT_EQ(kelva_fixtures::read_file(file), "\"" + root.string() + "\"");
    // The next run resolves from it.
    auto located = locate_install(std::nullopt, file);
    ASSERT_TRUE(located.ok()) << located.error().chained();
    EXPECT_EQ(*located, root);
    // An explicit folder wins, and is final even when wrong.
    auto wrong = locate_install(tmp / "nowhere", file);
    ASSERT_FALSE(wrong.ok());
    EXPECT_NE(wrong.error().chained().find("; provide --install PATH pointing to your Saltmere installation"), std::string::npos);
}

TEST(RememberedFolder, FailuresDoNotFallBack) {
    kelva_fixtures::TempDir tmp;
    fs::path file = tmp / "install.json";
    struct Case {
        std::string content;
        std::string begins;
    } cases[] = {
        {"{\"a\":1}", file.string() + ": invalid saved game-files location: "},
        {"42", file.string() + ": invalid saved game-files location: "},
        {"\"x\" y", file.string() + ": invalid saved game-files location: "},
        {"", file.string() + ": invalid saved game-files location: "},
        {"\"" + (tmp / "gone").string() + "\"", "The remembered game-files folder is no longer available: "},
    };
    for (const auto& c : cases) {
        kelva_fixtures::write_file(file, c.content);
        auto r = locate_install(std::nullopt, file);
        ASSERT_FALSE(r.ok()) << c.content;
        EXPECT_EQ(r.error().chained().rfind(c.begins, 0), 0u) << r.error().chained();
    }
    // Trailing white space after the string is fine.
    fs::path root = fs::canonical(kelva_fixtures::make_install_layout(tmp / "game"));
    kelva_fixtures::write_file(file, "\"" + root.string() + "\"  \n\r\n");
    EXPECT_EQ(*locate_install(std::nullopt, file), root);
    // A folder named install.json cannot be read.
    fs::remove(file);
    fs::create_directory(file);
    auto unreadable = locate_install(std::nullopt, file);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().message(), file.string() + ": reading saved game-files location");
    // A device that never ends is refused rather than read into memory without bound.
    fs::remove(file);
    fs::create_symlink("/dev/zero", file);
    auto endless = locate_install(std::nullopt, file);
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error().chained(), file.string() + ": reading saved game-files location: reading " +
                                             file.string() + ": not a regular file");
}

TEST(RememberedFolder, LocalStateInsideTheInstallIsRefused) {
    kelva_fixtures::TempDir tmp;
    fs::path root = fs::canonical(kelva_fixtures::make_install_layout(tmp / "game"));
    fs::path file = root / "state" / "install.json";
    auto r = accept_folder(root.string(), file);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().chained(), "cache must be outside the original install: " + file.string());
    EXPECT_FALSE(fs::exists(root / "state"));
}
