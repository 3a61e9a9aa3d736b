#pragma once
// Levelled logging with a target per module and two sinks with their own filters: the console
// (standard error, coloured on a terminal unless NO_COLOR is set) and daily files named
// "{program}.{YYYY-MM-DD}.log" (UTC) of which at most seven remain.
#include <fmt/core.h>

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kelva_app::logging {

// Event levels and filter levels share one scale; an event passes when its level <= the filter's.
enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view level_label(Level level);  // "ERROR", " WARN", " INFO", "DEBUG", "TRACE"
std::string_view level_name(Level level);   // "error", ..., "off"

// A filter in the usual directive syntax: comma-separated directives, each a bare level, a target
// (all levels), or "target=level"; a target may carry a span part in brackets. An event's target
// matches a directive when it starts with the directive's target; the longest match decides.
class Filter {
public:
    // Strict: every directive must be valid. The error text describes the first bad directive.
    static kelva_base::Result<Filter> parse_strict(std::string_view text);
    // Lenient: bad directives are skipped.
    static Filter parse_lenient(std::string_view text);

    bool enabled(Level level, std::string_view target) const;
    // The most verbose level any directive lets through.
    Level max_level() const;
    // Appends the directives of another filter (they win over earlier ones for the same target).
    void extend(const Filter& other);

private:
    struct Directive {
        std::string target;  // empty: the default
        bool has_span = false;
        Level level = Level::Trace;
    };
    static std::optional<Directive> parse_directive(std::string_view text, std::string* why);
    std::vector<Directive> directives_;
};

// The conventional variable that adds directives to the global filter and is the fallback of --log.
inline constexpr const char* kFilterVariable = "KELVA_LOG";
inline constexpr const char* kDefaultConsoleFilter = "info";
inline constexpr const char* kDefaultFileFilter = "info,kelva=debug";

// A blank (white-space-only) filter text means the default.
std::string select_filter(std::string_view text, std::string_view fallback);

// The log options (main/args.cpp parses them).
struct LogArgs {
    std::string console = kDefaultConsoleFilter;
    std::string log_file = kDefaultFileFilter;
    std::optional<std::filesystem::path> dir;
};

// What the sink factories need.
struct Sinks {
    std::string console_filter;
    std::string file_filter;
    std::filesystem::path log_directory;
    std::string file_prefix;
};

struct Settings {
    Level default_level = Level::Error;
    std::string filter;  // global filter directives after the default level
    Sinks sinks;
};

// Computes the settings of the logging set-up. Cannot fail.
Settings setup(const LogArgs& args, std::string_view program);

// Installs the process-wide logger from the settings: file sink first, then the global filter
// (with the directives of KELVA_LOG appended when they all read), then the console sink.
// Installing again replaces the previous logger.
void install(const Settings& settings);
// The sinks of the installed logger, if one is installed.
std::optional<Sinks> installed_sinks();

// Logs the panic/terminate description at error level with a backtrace, then runs the previous
// handler.
void install_panic_hook();
// What the hook does with one description; exposed for the engine's invariant handler.
void log_panic(std::string_view description);

// The four start-up lines.
void log_startup(const LogArgs& args, std::string_view program, int argc, const char* const* argv);

// What the installed logger does with a record. Code logs through kelva_engine's front-end
// (engine/log.hpp), which install() routes here.
bool enabled(Level level, std::string_view target);
void log(Level level, std::string_view target, std::string_view message);

// One formatted line (without colour), as both sinks write it; exposed for tests.
std::string format_line(Level level, std::string_view target, std::string_view message, bool colour,
                        std::optional<std::int64_t> unix_micros);

// Appends a message with the control characters a terminal would act on escaped, as the
// log lines write it (NUL included, so nothing cuts the text short).
void append_escaped_message(std::string& out, std::string_view message);

// Escapes an argument or path the way the start-up lines show them: in double quotes, with
// backslash escapes for quotes, backslashes and control characters.
std::string quote_text(std::string_view text);

// The name of the daily file for a given UTC day ("kelva.2025-01-31.log").
std::string daily_file_name(std::string_view prefix, std::int64_t unix_seconds);

// Deletes the oldest files of a log folder (by creation time) that begin with `prefix` and end
// with "log" until at most `keep` remain; problems are printed on standard error.
void prune_log_files(const std::filesystem::path& dir, std::string_view prefix, std::size_t keep);

// The daily file sink: appends to "{prefix}.{UTC date}.log" and switches to the next day's file
// at the first line written after UTC midnight (pruning old files each time it opens one).
class DailyFile {
public:
    DailyFile(std::filesystem::path dir, std::string prefix);
    ~DailyFile();
    DailyFile(const DailyFile&) = delete;
    DailyFile& operator=(const DailyFile&) = delete;

    kelva_base::Status open_initial(std::int64_t now_micros);
    void write(std::string_view line, std::int64_t now_micros);

private:
    static std::int64_t next_midnight_us(std::int64_t now_us);
    kelva_base::Result<int> open_for(std::int64_t now_us);

    std::filesystem::path dir_;
    std::string prefix_;
    std::shared_mutex mutex_;
    int fd_ = -1;
    std::atomic<std::int64_t> next_switch_{0};
};

}  // namespace kelva_app::logging
