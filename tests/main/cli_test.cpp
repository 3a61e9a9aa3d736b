// labels: launch
// Runs the built program with its local state and logs in temporary folders.
#include <gtest/gtest.h>

#include <ctime>

#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"
#include "main/session/slots.hpp"

namespace fs = std::filesystem;
using kelva_fixtures::CommandResult;
using kelva_fixtures::TempDir;

namespace {

struct Kelva {
    TempDir state;
    TempDir logs;
    std::vector<std::string> env_extra;

    CommandResult operator()(std::vector<std::string> args, std::vector<std::string> env = {}) const {
        args.insert(args.begin(), KELVA_BINARY);
        // Removals first: removing a name also removes every variable whose name it begins.
        std::vector<std::string> e = {"KELVA_LOG",
                                      "KELVA_CONTROL_ADDR",
                                      "SALTMERE_DIR",
                                      "NO_COLOR",
                                      "KELVA_CONFIG_DIR=" + state.path().string(),
                                      "KELVA_LOG_DIR=" + logs.path().string(),
                                      "HOME=" + state.path().string() + "/home"};
        e.insert(e.end(), env.begin(), env.end());
        return kelva_fixtures::run_command(args, {}, e);
    }
};

std::string today_log_name() {
    char buf[32];
    time_t now = time(nullptr);
    struct tm tm {};
    gmtime_r(&now, &tm);
    strftime(buf, sizeof buf, "kelva.%Y-%m-%d.log", &tm);
    return buf;
}

}  // namespace

TEST(Program, ListSlotsOnEmptyStore) {
    Kelva run;
    for (auto args : {std::vector<std::string>{"--list-slots"},
                      std::vector<std::string>{"--list-slots", "--headless", "--new-game"},
                      std::vector<std::string>{"--list-slots", "--load-slot", "3"}}) {
        auto r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "[]\n");
    }
}

TEST(Program, ListSlotsRefusesAFileInTheStoresPlace) {
    Kelva run;
    kelva_fixtures::write_file(run.state / "slots", "x");
    auto r = run({"--list-slots"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Error: reading save slot store " + (run.state / "slots").string() +
                         "\n\nCaused by:\n    Not a directory\n"),
              std::string::npos)
        << r.err;
}

TEST(Program, HostileSettingsEndStartUpWithABoundedMessage) {
    Kelva run;
    // About 35 000 key parts: the parser used to overflow the stack on this.
    std::string deep = "a";
    for (int i = 0; i < 35000; ++i) deep += ".a";
    kelva_fixtures::write_file(run.state / "settings.toml", deep + " = 1\n");
    auto r = run({});
    EXPECT_EQ(r.status, 1) << r.err.substr(0, 400);
    EXPECT_NE(r.err.find("keys and tables nest deeper than 256 levels"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_LT(r.err.size(), 4000u);

    // A 50 KB value with a NUL and a terminal escape: echoed cut and escaped, never cut at the NUL.
    const std::string value = "a\\u0000b\\u001b[2J" + std::string(50000, 'v');
    kelva_fixtures::write_file(run.state / "settings.toml", "[fidelity]\nwater = \"" + value + "\"\n");
    auto echoed = run({});
    EXPECT_EQ(echoed.status, 1);
    EXPECT_NE(echoed.err.find("unknown variant `a\\x00b\\x1b[2Jvvv"), std::string::npos) << echoed.err.substr(0, 600);
    EXPECT_NE(echoed.err.find("v\u2026`, expected `faithful` or `modern`"), std::string::npos)
        << echoed.err.substr(0, 600);
    EXPECT_EQ(echoed.err.find('\0'), std::string::npos);
    EXPECT_LT(echoed.err.size(), 4000u);
}

TEST(Program, RunModeRefusals) {
    Kelva run;
    auto headless = run({"--headless", "--new-game"});
    EXPECT_EQ(headless.status, 1);
    EXPECT_NE(headless.err.find("Error: --new-game and --movie drive the book menu, which --headless does not open"),
              std::string::npos)
        << headless.err;
    EXPECT_NE(headless.err.find("fatal: --new-game and --movie"), std::string::npos);
    EXPECT_EQ(headless.out, "");

    EXPECT_EQ(run({"--headless", "--movie", "0"}).status, 1);
    EXPECT_EQ(run({"--export-scene"}).status, 2);

    auto slot = run({"--load-slot", "5"});
    EXPECT_EQ(slot.status, 1);
    EXPECT_NE(slot.err.find("Error: save slot 5 absent"), std::string::npos) << slot.err;
}

TEST(Program, MissingInstallEndsHeadlessRun) {
    Kelva run;
    TempDir cwd_free;
    auto r = run({"--headless", "--install", (cwd_free / "absent").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("game files not found: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; provide --install PATH pointing to your Saltmere installation"), std::string::npos);
}

TEST(Program, MalformedSettingsStopStartUp) {
    Kelva run;
    kelva_fixtures::write_file(run.state / "settings.toml", "[fidelity]\nwater = \"Modern\"\n");
    auto r = run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown variant `Modern`, expected `faithful` or `modern`"), std::string::npos) << r.err;
}

TEST(Program, DailyLogFileAndStartUpLines) {
    Kelva run;
    auto r = run({"--list-slots", "--log", "warn"});
    ASSERT_EQ(r.status, 0);
    // The console filter keeps the start-up lines off standard error, the file still has them.
    EXPECT_EQ(r.err.find(" INFO "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "no colour when standard error is no terminal";
    fs::path file = run.logs / today_log_name();
    ASSERT_TRUE(fs::exists(file)) << file;
    std::string text = kelva_fixtures::read_file(file);
    EXPECT_NE(text.find(" INFO kelva_app::logging: kelva 0.9.0 on linux/x86_64, pid "), std::string::npos) << text;
    EXPECT_NE(text.find(" INFO kelva_app::logging: arguments [\"--list-slots\", \"--log\", \"warn\"], working directory \""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("logging: console `warn`, file `info,kelva=debug` in " + run.logs.path().string()),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("local state: config " + run.state.path().string() + ", cache " +
                        (run.state.path() / "cache").string()),
              std::string::npos)
        << text;
    // A second run appends to the same day's file.
    run({"--list-slots"});
    std::string again = kelva_fixtures::read_file(file);
    EXPECT_GT(again.size(), text.size());
}

TEST(Program, LogFileDisabledOrUnavailable) {
    Kelva run;
    fs::path dir = run.logs / "sub";
    auto off = run({"--list-slots", "--log-dir", dir.string(), "--log-file", "kelva=off"});
    EXPECT_EQ(off.status, 0);
    EXPECT_FALSE(fs::exists(dir)) << "nothing is created when the file is off";
    EXPECT_NE(off.err.find("logging: console `info`, file disabled"), std::string::npos) << off.err;

    kelva_fixtures::write_file(run.logs / "plain-file", "x");
    auto blocked = run({"--list-slots", "--log-dir", (run.logs / "plain-file").string()});
    EXPECT_EQ(blocked.status, 0);
    EXPECT_EQ(blocked.out, "[]\n");
    EXPECT_NE(blocked.err.find("log file unavailable, logging to the console only: " + (run.logs / "plain-file").string() +
                               ": creating the log directory: "),
              std::string::npos)
        << blocked.err;

    // A blank file filter means the default; the start-up line shows the text as given.
    auto blank = run({"--list-slots", "--log-file", "  "});
    EXPECT_NE(blank.err.find("file `  ` in "), std::string::npos) << blank.err;
}

TEST(Program, ListsStoredSlotsAndSkipsDamagedOnes) {
    Kelva run;
    namespace slots = kelva::session::slots;
    slots::SlotStore store{run.state.path() / "slots"};
    auto a = slots::write_slot(store, slots::SaveTarget{"First", slots::Expect::absent(), std::string("\x01\x02", 2), 2}, "doc");
    auto b = slots::write_slot(store, slots::SaveTarget{"Second \"one\"", slots::Expect::absent(), std::nullopt, 3}, "doc");
    ASSERT_TRUE(a.ok() && b.ok());
    kelva_fixtures::write_file(store.slot_path(9), "NOT-A-SLOT-FILE-AT-ALL");
    auto listing = slots::list_slots(store);
    ASSERT_TRUE(listing.ok());
    auto r = run({"--list-slots"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, slots::listing_json(listing->slots) + "\n");
    EXPECT_NE(r.out.find("\"thumbnail\":[1,2]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"description\":\"Second \\\"one\\\"\""), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("listing leaves out a damaged slot: save slot 9 "), std::string::npos) << r.err;

    // Restoring the damaged slot fails with its read error, before anything else happens.
    auto load = run({"--load-slot", "9"});
    EXPECT_EQ(load.status, 1);
    EXPECT_NE(load.err.find("Error: save slot 9 " + store.slot_path(9).string()), std::string::npos) << load.err;
    EXPECT_NE(load.err.find("Caused by:\n    slot format unsupported"), std::string::npos) << load.err;
}

TEST(Program, HeadlessRunLastsUntilAskedToStop) {
    Kelva run;
    fs::path install = kelva_fixtures::make_install_layout(run.state / "game");
    std::vector<std::string> args = {KELVA_BINARY, "--headless", "--install", install.string()};
    // Started in the background so that it can be stopped like a terminal's Ctrl+C would.
    std::string script = "\"$@\" & pid=$!; sleep 1; kill -0 $pid || exit 90; kill -INT $pid; wait $pid";
    std::vector<std::string> sh = {"sh", "-c", script, "sh"};
    sh.insert(sh.end(), args.begin(), args.end());
    auto r = kelva_fixtures::run_command(sh, {},
                                        {"KELVA_LOG", "SALTMERE_DIR", "KELVA_CONFIG_DIR=" + run.state.path().string(),
                                         "KELVA_LOG_DIR=" + run.logs.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("game files: " + fs::canonical(install).string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("application assembled (headless)"), std::string::npos) << r.err;
}

TEST(Program, HeadlessRunRefusesACacheInsideTheInstall) {
    Kelva run;
    fs::path install = fs::canonical(kelva_fixtures::make_install_layout(run.state / "game"));
    auto r = run({"--headless", "--install", install.string()}, {"KELVA_CONFIG_DIR=" + install.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: cache must be outside the original install: " + (install / "cache").string()),
              std::string::npos)
        << r.err;
}

TEST(Program, JobsOfLaterWorkEndHonestly) {
    Kelva run;
    fs::path install = kelva_fixtures::make_install_layout(run.state / "game");
    auto audit = run({"--audit-worlds", "--install", install.string()});
    EXPECT_EQ(audit.status, 1);
    EXPECT_NE(audit.err.find("is not available yet"), std::string::npos) << audit.err;
    auto scene = run({"--export-scene", "--scene", "ISLAND", "--install", install.string()});
    EXPECT_EQ(scene.status, 1);
}

TEST(Program, UnreadableFilterVariable) {
    Kelva run;
    // Refused like a bad --log when --log is absent ...
    auto refused = run({"--list-slots"}, {"KELVA_LOG=kelva=bogus"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(refused.out, "");
    // ... and only ignored for the global filter when --log is given.
    auto ignored = run({"--list-slots", "--log", "warn"}, {"KELVA_LOG=kelva=bogus"});
    EXPECT_EQ(ignored.status, 0) << ignored.err;
    EXPECT_NE(ignored.err.find("ignoring KELVA_LOG: "), std::string::npos) << ignored.err;
}
