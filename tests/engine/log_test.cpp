// labels: engine
#include "engine/log.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts how often it is formatted.
struct Counted {
    int* formats;
};

}  // namespace

template <>
struct fmt::formatter<Counted> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    auto format(const Counted& c, format_context& ctx) const {
        ++*c.formats;
        return fmt::format_to(ctx.out(), "{}", *c.formats);
    }
};

namespace {

using kelva_engine::LogLevel;

TEST(Log, FilteredRecordsAreNeitherFormattedNorWritten) {
    kelva_engine_test::LogCapture capture;
    auto old = kelva_engine::set_log_filter(
        [](LogLevel level, std::string_view target) { return level <= LogLevel::Info || target == "loud"; });
    int formats = 0;
    kelva_engine::log_debug("quiet", "dropped {}", Counted{&formats});
    kelva_engine::log_trace("quiet", "dropped {}", Counted{&formats});
    EXPECT_EQ(formats, 0);
    kelva_engine::log_info("quiet", "kept {}", Counted{&formats});
    kelva_engine::log_debug("loud", "kept {}", Counted{&formats});
    EXPECT_EQ(formats, 2);
    EXPECT_FALSE(kelva_engine::log_enabled(LogLevel::Debug, "quiet"));
    kelva_engine::set_log_filter(std::move(old));
    EXPECT_TRUE(kelva_engine::log_enabled(LogLevel::Trace, "quiet"));
    ASSERT_EQ(capture.records.size(), 2u);
    EXPECT_EQ(capture.records[0].message, "kept 1");
    EXPECT_EQ(capture.records[1].target, "loud");
    EXPECT_EQ(capture.records[1].message, "kept 2");
}

}  // namespace
