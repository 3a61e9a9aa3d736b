// labels: launch
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

#include "app/logging.hpp"
#include "engine/log.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_app::logging;
namespace fs = std::filesystem;

TEST(LogFilter, StrictReadingTable) {
    for (const char* good : {"", "info", "warn", "off", "OFF", "3", "info,kelva_game=debug", "info,kelva=debug",
                             "kelva", "kelva=off", "a::b-c=trace", "info,", "[span{x=1}]=debug", "kelva[s]"})
        EXPECT_TRUE(Filter::parse_strict(good).ok()) << good;
    // A bare word that is no level names a target, so "verbose" alone reads.
    EXPECT_TRUE(Filter::parse_strict("verbose").ok());
    for (const char* bad : {"kelva=verbose", "=info", "a b", "kelva=6", "kelva[", "x]=info"})
        EXPECT_FALSE(Filter::parse_strict(bad).ok()) << bad;
}

TEST(LogFilter, MatchingAndMaximumLevel) {
    auto f = Filter::parse_lenient("info,kelva=debug,olvex=warn");
    EXPECT_TRUE(f.enabled(Level::Info, "anything"));
    EXPECT_FALSE(f.enabled(Level::Debug, "anything"));
    EXPECT_TRUE(f.enabled(Level::Debug, "kelva_app::logging"));  // a prefix of the target
    EXPECT_FALSE(f.enabled(Level::Info, "olvex::import"));
    EXPECT_TRUE(f.enabled(Level::Warn, "olvex"));
    EXPECT_EQ(f.max_level(), Level::Debug);

    struct Case {
        const char* text;
        Level max;
    } cases[] = {{"off", Level::Off}, {"kelva=off", Level::Off}, {"warn", Level::Warn}, {"kelva", Level::Trace},
                 {"info,kelva=debug", Level::Debug}, {"[span{field=1}]=info", Level::Trace}, {"", Level::Error}};
    for (const auto& c : cases) EXPECT_EQ(Filter::parse_lenient(c.text).max_level(), c.max) << c.text;
}

TEST(LogFilter, BlankTextsSelectTheDefault) {
    EXPECT_EQ(select_filter("  \t", "info"), "info");
    EXPECT_EQ(select_filter(" warn ", "info"), " warn ");
}

TEST(LogSetup, DefaultLevelIsTheMostVerboseSink) {
    LogArgs a;
    a.dir = "/tmp/x";
    EXPECT_EQ(setup(a, "kelva").default_level, Level::Debug);
    a.console = "off";
    a.log_file = "off";
    EXPECT_EQ(setup(a, "kelva").default_level, Level::Error);
    a.console = "trace";
    EXPECT_EQ(setup(a, "kelva").default_level, Level::Trace);
    auto s = setup(a, "kelva");
    EXPECT_EQ(s.sinks.log_directory, fs::path("/tmp/x"));
    EXPECT_EQ(s.sinks.file_prefix, "kelva");
    EXPECT_NE(s.filter.find("olvex=warn"), std::string::npos);
}

TEST(LogLine, FormatAndEscapes) {
    // 2025-01-31T12:34:56.000007Z
    std::int64_t micros = 1738326896LL * 1000000 + 7;
    EXPECT_EQ(format_line(Level::Info, "kelva_app::logging", "hello", false, micros),
              "2025-01-31T12:34:56.000007Z  INFO kelva_app::logging: hello\n");
    EXPECT_EQ(format_line(Level::Error, "t", "x", false, std::nullopt), "<unknown time> ERROR t: x\n");
    EXPECT_EQ(format_line(Level::Warn, "t", "a\x07\x08\x0c\x1b\x7f\tb\nc\xc2\x85", false, 0),
              "1970-01-01T00:00:00.000000Z  WARN t: a\\x07\\x08\\x0c\\x1b\\x7f\tb\nc\\u{85}\n");
    // A NUL is escaped too, and the text after it kept.
    EXPECT_EQ(format_line(Level::Warn, "t", std::string_view("a\0b", 3), false, 0),
              "1970-01-01T00:00:00.000000Z  WARN t: a\\x00b\n");
    std::string coloured = format_line(Level::Debug, "t", "m", true, 0);
    EXPECT_NE(coloured.find("\x1b[34mDEBUG"), std::string::npos);
}

TEST(LogLine, QuotedArguments) {
    EXPECT_EQ(quote_text("a\\b\"c"), "\"a\\\\b\\\"c\"");
    EXPECT_EQ(quote_text("tab\there\n"), "\"tab\\there\\n\"");
    EXPECT_EQ(quote_text(std::string("\x01", 1)), "\"\\u{1}\"");
    EXPECT_EQ(quote_text("\xff"), "\"\\u{fffd}\"");
    EXPECT_EQ(quote_text("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
}

// Pruning goes by creation time where the file system keeps one, else by
// modification time. Files are made in day order, and a later day gets a later
// modification time here, so both orders agree without waiting between files
// (equal creation times fall back to the name, which sorts by day too).
namespace {
void stamp_day(const fs::path& file, int day) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * (10 - day)));
}
}  // namespace

TEST(LogFiles, DailyNameAndPruning) {
    EXPECT_EQ(daily_file_name("kelva", 1738326896), "kelva.2025-01-31.log");
    EXPECT_EQ(daily_file_name("kelva", 0), "kelva.1970-01-01.log");

    kelva_fixtures::TempDir tmp;
    for (int day = 1; day <= 8; ++day) {
        const fs::path file = tmp / daily_file_name("kelva", 86400LL * day);
        kelva_fixtures::write_file(file, "x");
        stamp_day(file, day);
    }
    kelva_fixtures::write_file(tmp / "other.log", "keep");
    kelva_fixtures::write_file(tmp / "kelva.notes", "keep");
    fs::create_directory(tmp / "kelva.folder.log");
    prune_log_files(tmp.path(), "kelva", 6);
    EXPECT_FALSE(fs::exists(tmp / daily_file_name("kelva", 86400)));
    EXPECT_FALSE(fs::exists(tmp / daily_file_name("kelva", 86400 * 2)));
    for (int day = 3; day <= 8; ++day) EXPECT_TRUE(fs::exists(tmp / daily_file_name("kelva", 86400LL * day))) << day;
    EXPECT_TRUE(fs::exists(tmp / "other.log"));
    EXPECT_TRUE(fs::exists(tmp / "kelva.notes"));
    EXPECT_TRUE(fs::exists(tmp / "kelva.folder.log"));
}

TEST(LogFiles, SwitchesFileAtUtcMidnight) {
    kelva_fixtures::TempDir tmp;
    DailyFile file(tmp.path(), "kelva");
    const std::int64_t day = 86400LL * 1000000;
    const std::int64_t before = 20000 * day - 1000000;  // one second before midnight
    ASSERT_TRUE(file.open_initial(before).ok());
    file.write("first\n", before);
    file.write("second\n", 20000 * day + 5);
    file.write("third\n", 20000 * day + 6);
    EXPECT_EQ(kelva_fixtures::read_file(tmp / daily_file_name("kelva", 19999 * 86400LL)), "first\n");
    EXPECT_EQ(kelva_fixtures::read_file(tmp / daily_file_name("kelva", 20000 * 86400LL)), "second\nthird\n");
}

TEST(LogFiles, EighthDayLeavesSevenFiles) {
    kelva_fixtures::TempDir tmp;
    const std::int64_t day = 86400LL * 1000000;
    for (int d = 1; d <= 8; ++d) {
        DailyFile f(tmp.path(), "kelva");
        ASSERT_TRUE(f.open_initial(d * day).ok());
        f.write("x\n", d * day);
        stamp_day(tmp / daily_file_name("kelva", d * 86400LL), d);
    }
    size_t count = 0;
    for (auto& e : fs::directory_iterator(tmp.path())) (void)e, ++count;
    EXPECT_EQ(count, 7u);
    EXPECT_FALSE(fs::exists(tmp / daily_file_name("kelva", 86400)));
}

TEST(LogInstall, FiltersPerSinkAndPanicLines) {
    kelva_fixtures::TempDir tmp;
    LogArgs a;
    a.console = "off";
    a.log_file = "info,kelva=debug";
    a.dir = tmp.path();
    install(setup(a, "unit"));
    kelva_engine::log_debug("kelva_app::x", "debug of kelva");
    kelva_engine::log_debug("other", "debug of other");
    kelva_engine::log_info("olvex::import", "info of olvex");
    kelva_engine::log_warn("olvex::import", "warning of olvex");
    log_panic("panicked at here.cpp:1:2:\nboom");
    std::string text;
    for (auto& e : fs::directory_iterator(tmp.path())) text += kelva_fixtures::read_file(e.path());
    EXPECT_NE(text.find("DEBUG kelva_app::x: debug of kelva"), std::string::npos) << text;
    EXPECT_EQ(text.find("debug of other"), std::string::npos);
    EXPECT_EQ(text.find("info of olvex"), std::string::npos) << "the global filter holds olvex at warnings";
    EXPECT_NE(text.find(" WARN olvex::import: warning of olvex"), std::string::npos);
    EXPECT_NE(text.find("ERROR panic: panicked at here.cpp:1:2:\nboom\n"), std::string::npos) << text;

    // Both sinks off: a panic is not logged.
    kelva_fixtures::TempDir quiet;
    a.log_file = "off";
    a.dir = quiet.path();
    install(setup(a, "unit"));
    EXPECT_FALSE(enabled(Level::Error, "panic"));
}
