#include "app/logging.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <shared_mutex>

#include "app/local_state.hpp"
#include "engine/log.hpp"
#include "formats/import/ini_text.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;

namespace kelva_app::logging {

namespace {

std::optional<Level> parse_level(std::string_view s) {
    const std::string l = olvex::import::ini_text::ascii_lower(s);
    if (l == "off" || l == "0") return Level::Off;
    if (l == "error" || l == "1") return Level::Error;
    if (l == "warn" || l == "2") return Level::Warn;
    if (l == "info" || l == "3") return Level::Info;
    if (l == "debug" || l == "4") return Level::Debug;
    if (l == "trace" || l == "5") return Level::Trace;
    return std::nullopt;
}

bool target_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.';
}

bool is_blank(std::string_view s) {
    for (unsigned char c : s)
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::int64_t now_micros() {
    struct timespec ts {};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return -1;
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Writes a whole buffer to a descriptor; errors drop the line silently.
void write_all(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (n == 0) return;
        s.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void append_escaped_message(std::string& out, std::string_view m) {
    for (size_t i = 0; i < m.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(m[i]);
        switch (c) {
            case 0x00: out += "\\x00"; continue;
            case 0x07: out += "\\x07"; continue;
            case 0x08: out += "\\x08"; continue;
            case 0x0c: out += "\\x0c"; continue;
            case 0x1b: out += "\\x1b"; continue;
            case 0x7f: out += "\\x7f"; continue;
            default: break;
        }
        if (c == 0xC2 && i + 1 < m.size()) {
            unsigned char d = static_cast<unsigned char>(m[i + 1]);
            if (d >= 0x80 && d <= 0x9F) {
                out += fmt::format("\\u{{{:x}}}", d);
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
}

namespace {

struct Console {
    Filter filter;
    bool colour = false;
};

}  // namespace

// ---- levels and filters ----

std::string_view level_label(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return " WARN";
        case Level::Info: return " INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
        case Level::Off: break;
    }
    return "  OFF";
}

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "error";
        case Level::Warn: return "warn";
        case Level::Info: return "info";
        case Level::Debug: return "debug";
        case Level::Trace: return "trace";
        case Level::Off: break;
    }
    return "off";
}

std::optional<Filter::Directive> Filter::parse_directive(std::string_view text, std::string* why) {
    Directive d;
    if (auto level = parse_level(text)) {
        d.level = *level;
        return d;
    }
    std::string_view head = text;
    std::string_view level_text;
    bool has_level = false;
    // The level follows the last '=' outside a span part.
    size_t depth = 0, eq = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') ++depth;
        else if (text[i] == ']' && depth > 0) --depth;
        else if (text[i] == '=' && depth == 0) eq = i;
    }
    if (eq != std::string_view::npos) {
        head = text.substr(0, eq);
        level_text = text.substr(eq + 1);
        has_level = true;
    }
    size_t i = 0;
    while (i < head.size() && target_char(head[i])) ++i;
    d.target = std::string(head.substr(0, i));
    if (i < head.size()) {
        if (head[i] != '[' || head.back() != ']') {
            if (why) *why = fmt::format("invalid filter directive `{}`", text);
            return std::nullopt;
        }
        std::string_view span = head.substr(i + 1, head.size() - i - 2);
        if (span.find_first_of("[]") != std::string_view::npos) {
            if (why) *why = fmt::format("invalid filter directive `{}`", text);
            return std::nullopt;
        }
        d.has_span = true;
        // A span part that names field values matches every level of the events inside.
        if (span.find('{') != std::string_view::npos) d.has_span = true;
    }
    if (d.target.empty() && !d.has_span) {
        if (why) *why = fmt::format("invalid filter directive `{}`", text);
        return std::nullopt;
    }
    if (has_level) {
        auto level = parse_level(level_text);
        if (!level) {
            if (why)
                *why = fmt::format(
                    "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", "
                    "\"trace\", or a number 0-5 in `{}`",
                    text);
            return std::nullopt;
        }
        d.level = *level;
    } else {
        d.level = Level::Trace;
    }
    return d;
}

Result<Filter> Filter::parse_strict(std::string_view text) {
    Filter f;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view piece = trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!piece.empty()) {
            std::string why;
            auto d = parse_directive(piece, &why);
            if (!d) return Error(why);
            f.directives_.push_back(std::move(*d));
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return f;
}

Filter Filter::parse_lenient(std::string_view text) {
    Filter f;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view piece = trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!piece.empty())
            if (auto d = parse_directive(piece, nullptr)) f.directives_.push_back(std::move(*d));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return f;
}

void Filter::extend(const Filter& other) {
    directives_.insert(directives_.end(), other.directives_.begin(), other.directives_.end());
}

bool Filter::enabled(Level level, std::string_view target) const {
    if (directives_.empty()) return level <= Level::Error;
    const Directive* best = nullptr;
    const Directive* fallback = nullptr;
    for (const auto& d : directives_) {
        if (d.has_span) continue;  // events here carry no spans
        if (d.target.empty()) {
            fallback = &d;
            continue;
        }
        if (target.substr(0, d.target.size()) != d.target) continue;
        if (!best || d.target.size() >= best->target.size()) best = &d;
    }
    const Directive* use = best ? best : fallback;
    if (!use) return false;
    return level != Level::Off && level <= use->level;
}

Level Filter::max_level() const {
    if (directives_.empty()) return Level::Error;
    Level max = Level::Off;
    for (const auto& d : directives_) {
        Level l = d.has_span ? Level::Trace : d.level;
        if (d.has_span && d.level == Level::Off) l = Level::Off;
        if (l > max) max = l;
    }
    return max;
}

std::string select_filter(std::string_view text, std::string_view fallback) {
    if (is_blank(text)) return std::string(fallback);
    return std::string(text);
}

// ---- line format ----

std::string format_line(Level level, std::string_view target, std::string_view message, bool colour,
                        std::optional<std::int64_t> unix_micros) {
    std::string out;
    out.reserve(64 + target.size() + message.size());
    const char* dim = colour ? "\x1b[2m" : "";
    const char* reset = colour ? "\x1b[0m" : "";
    out += dim;
    if (unix_micros && *unix_micros >= 0) {
        std::int64_t secs = floor_div(*unix_micros, 1000000);
        std::int64_t micros = *unix_micros - secs * 1000000;
        time_t t = static_cast<time_t>(secs);
        struct tm tm {};
        gmtime_r(&t, &tm);
        out += fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                           tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
    } else {
        out += "<unknown time>";
    }
    out += reset;
    out += ' ';
    if (colour) {
        switch (level) {
            case Level::Error: out += "\x1b[31m"; break;
            case Level::Warn: out += "\x1b[33m"; break;
            case Level::Info: out += "\x1b[32m"; break;
            case Level::Debug: out += "\x1b[34m"; break;
            default: out += "\x1b[35m"; break;
        }
    }
    out += level_label(level);
    out += reset;
    out += ' ';
    out += dim;
    out += target;
    out += ':';
    out += reset;
    out += ' ';
    append_escaped_message(out, message);
    out += '\n';
    return out;
}

std::string quote_text(std::string_view text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Decode one UTF-8 sequence; a byte that starts none is shown as U+FFFD.
        std::uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 0x6) { cp = c & 0x1F; len = 2; }
        else if ((c >> 4) == 0xE) { cp = c & 0x0F; len = 3; }
        else if ((c >> 3) == 0x1E) { cp = c & 0x07; len = 4; }
        bool valid = len > 0 && i + len <= text.size();
        for (size_t k = 1; valid && k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d >> 6) != 0x2) valid = false;
            else cp = (cp << 6) | (d & 0x3F);
        }
        if (valid && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                      (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += "\\u{fffd}";
            ++i;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) out += fmt::format("\\u{{{:x}}}", cp);
                else out.append(text.substr(i, len));
        }
        i += len;
    }
    out += '"';
    return out;
}

std::string daily_file_name(std::string_view prefix, std::int64_t unix_seconds) {
    time_t t = static_cast<time_t>(unix_seconds);
    struct tm tm {};
    gmtime_r(&t, &tm);
    return fmt::format("{}.{:04}-{:02}-{:02}.log", prefix, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

namespace {

// Creation time when the file system records it, else the modification time (nanoseconds).
std::int64_t birth_time(const fs::path& p) {
    struct statx sx {};
    if (::statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        if (sx.stx_mask & STATX_BTIME)
            return static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
        return static_cast<std::int64_t>(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
    }
    return 0;
}

}  // namespace

void prune_log_files(const fs::path& dir, std::string_view prefix, std::size_t keep) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        std::fprintf(stderr, "Error reading the log directory/files: %s\n", ec.message().c_str());
        return;
    }
    std::vector<std::pair<std::int64_t, fs::path>> files;
    for (const auto& entry : it) {
        std::error_code sec;
        if (!entry.is_regular_file(sec) || entry.is_symlink(sec)) continue;
        std::string name = entry.path().filename().string();
        if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.size() < 3 || name.compare(name.size() - 3, 3, "log") != 0) continue;
        files.emplace_back(birth_time(entry.path()), entry.path());
    }
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end());
    size_t excess = files.size() - keep;
    for (size_t i = 0; i < excess; ++i) {
        std::error_code rec;
        if (!fs::remove(files[i].second, rec) && rec)
            std::fprintf(stderr, "Failed to remove old log file %s: %s\n", files[i].second.c_str(), rec.message().c_str());
    }
}

// ---- the daily file ----

DailyFile::DailyFile(fs::path dir, std::string prefix) : dir_(std::move(dir)), prefix_(std::move(prefix)) {}

DailyFile::~DailyFile() {
    if (fd_ >= 0) ::close(fd_);
}

kelva_base::Status DailyFile::open_initial(std::int64_t now_us) {
    auto r = open_for(now_us);
    if (!r) return std::move(r).error();
    fd_ = *r;
    next_switch_.store(next_midnight_us(now_us));
    return {};
}

void DailyFile::write(std::string_view line, std::int64_t now_us) {
    std::int64_t due = next_switch_.load();
    if (now_us >= due && next_switch_.compare_exchange_strong(due, next_midnight_us(now_us))) {
        auto r = open_for(now_us);
        if (!r) {
            std::fprintf(stderr, "Couldn't create writer for logs: %s\n", r.error().chained().c_str());
        } else {
            std::unique_lock lock(mutex_);
            if (fd_ >= 0) ::close(fd_);
            fd_ = *r;
        }
    }
    std::shared_lock lock(mutex_);
    if (fd_ >= 0) write_all(fd_, line);
}

std::int64_t DailyFile::next_midnight_us(std::int64_t now_us) {
    const std::int64_t day = 86400LL * 1000000;
    return (floor_div(now_us, day) + 1) * day;
}

Result<int> DailyFile::open_for(std::int64_t now_us) {
    prune_log_files(dir_, prefix_, 6);
    fs::path path = dir_ / daily_file_name(prefix_, floor_div(now_us, 1000000));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return Error(std::strerror(errno)).context("failed to create log file");
    return fd;
}

// ---- the process-wide logger ----

namespace {

struct Logger {
    Sinks sinks;
    Filter global;
    Console console;
    std::unique_ptr<DailyFile> file;
    Filter file_filter;
};

std::mutex g_install_mutex;
std::atomic<Logger*> g_logger{nullptr};

// Used until the logger is installed: the console at the default filter.
const Logger& fallback_logger() {
    static const Logger* l = [] {
        auto* x = new Logger;
        x->global = Filter::parse_lenient("info");
        x->console.filter = Filter::parse_lenient("info");
        x->console.colour = false;
        return x;
    }();
    return *l;
}

const Logger& current() {
    Logger* l = g_logger.load(std::memory_order_acquire);
    return l ? *l : fallback_logger();
}

// Framework directives added to every global filter: the mesh allocator is noisy below errors,
// and the game-format readers report routine misses at info.
constexpr const char* kFrameworkDirectives = "kelva_engine::gpu::mesh_allocator=error,olvex=warn";

Level from_engine(kelva_engine::LogLevel level) {
    switch (level) {
        case kelva_engine::LogLevel::Error: return Level::Error;
        case kelva_engine::LogLevel::Warn: return Level::Warn;
        case kelva_engine::LogLevel::Info: return Level::Info;
        case kelva_engine::LogLevel::Debug: return Level::Debug;
        case kelva_engine::LogLevel::Trace: return Level::Trace;
    }
    return Level::Trace;
}

}  // namespace

Settings setup(const LogArgs& args, std::string_view program) {
    Settings s;
    s.sinks.console_filter = args.console;
    s.sinks.file_filter = args.log_file;
    s.sinks.log_directory = args.dir ? *args.dir : local_state_logs_dir();
    s.sinks.file_prefix = std::string(program);
    Level a = Filter::parse_lenient(select_filter(args.console, kDefaultConsoleFilter)).max_level();
    Level b = Filter::parse_lenient(select_filter(args.log_file, kDefaultFileFilter)).max_level();
    Level most = std::max(a, b);
    s.default_level = most == Level::Off ? Level::Error : most;
    s.filter = kFrameworkDirectives;
    return s;
}

void install(const Settings& settings) {
    std::lock_guard lock(g_install_mutex);
    auto* logger = new Logger;
    logger->sinks = settings.sinks;
    // The file sink first.
    Filter file_filter = Filter::parse_lenient(select_filter(settings.sinks.file_filter, kDefaultFileFilter));
    if (file_filter.max_level() != Level::Off) {
        const auto& dir = settings.sinks.log_directory;
        Error failure;
        bool failed = false;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir)) {
            failure = Error(ec ? ec.message() : std::strerror(ENOTDIR)).context(display(dir) + ": creating the log directory");
            failed = true;
        } else {
            auto file = std::make_unique<DailyFile>(dir, settings.sinks.file_prefix);
            if (auto st = file->open_initial(now_micros()); !st) {
                failure = std::move(st).error().context(display(dir) + ": opening the log file");
                failed = true;
            } else {
                logger->file = std::move(file);
                logger->file_filter = std::move(file_filter);
            }
        }
        if (failed)
            std::fprintf(stderr, "log file unavailable, logging to the console only: %s\n", failure.chained().c_str());
    }
    // The global filter, with the conventional variable's directives after the others.
    logger->global = Filter::parse_lenient(std::string(level_name(settings.default_level)) + "," + settings.filter);
    if (const char* var = std::getenv(kFilterVariable)) {
        auto extra = Filter::parse_strict(var);
        if (extra) logger->global.extend(*extra);
        else
            std::fprintf(stderr, "ignoring %s: %s\n", kFilterVariable, extra.error().message().c_str());
    }
    // The console sink.
    logger->console.filter = Filter::parse_lenient(select_filter(settings.sinks.console_filter, kDefaultConsoleFilter));
    logger->console.colour = ::isatty(2) == 1 && std::getenv("NO_COLOR") == nullptr;
    // Loggers are installed once per process in the program; earlier ones stay alive, and
    // reachable, because other threads may still be reading them, even during exit.
    static auto* replaced = new std::vector<Logger*>;
    if (Logger* old = g_logger.exchange(logger, std::memory_order_acq_rel)) replaced->push_back(old);
    // The program's log front-end (kelva_engine's) checks this logger's filters before formatting
    // and writes through its sinks.
    kelva_engine::set_log_filter(
        [](kelva_engine::LogLevel level, std::string_view target) { return enabled(from_engine(level), target); });
    kelva_engine::set_log_sink([](const kelva_engine::LogRecord& r) { log(from_engine(r.level), r.target, r.message); });
}

std::optional<Sinks> installed_sinks() {
    Logger* l = g_logger.load(std::memory_order_acquire);
    if (!l) return std::nullopt;
    return l->sinks;
}

bool enabled(Level level, std::string_view target) {
    const Logger& l = current();
    if (!l.global.enabled(level, target)) return false;
    return l.console.filter.enabled(level, target) || (l.file && l.file_filter.enabled(level, target));
}

void log(Level level, std::string_view target, std::string_view message) {
    const Logger& l = current();
    if (!l.global.enabled(level, target)) return;
    bool to_console = l.console.filter.enabled(level, target);
    bool to_file = l.file && l.file_filter.enabled(level, target);
    if (!to_console && !to_file) return;
    std::int64_t now = now_micros();
    std::optional<std::int64_t> stamp = now >= 0 ? std::optional<std::int64_t>(now) : std::nullopt;
    if (to_file) l.file->write(format_line(level, target, message, false, stamp), now);
    if (to_console) write_all(2, format_line(level, target, message, l.console.colour, stamp));
}

// ---- panics ----

namespace {

std::terminate_handler g_previous_terminate = nullptr;

std::string capture_backtrace() {
    void* frames[64];
    int n = ::backtrace(frames, 64);
    std::string out;
    char** symbols = ::backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i) {
        out += fmt::format("{:>4}: {}\n", i, symbols ? symbols[i] : "?");
    }
    std::free(symbols);
    return out;
}

void on_terminate() {
    std::string description = "panicked at <unknown location>";
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            description += ":\nuncaught exception: ";
            description += ex.what();
        } catch (...) {
            description += ":\nuncaught exception of an unknown type";
        }
    }
    log_panic(description);
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

}  // namespace

void log_panic(std::string_view description) {
    if (!enabled(Level::Error, "panic")) return;
    log(Level::Error, "panic", fmt::format("{}\n{}", description, capture_backtrace()));
}

void install_panic_hook() {
    std::terminate_handler previous = std::set_terminate(on_terminate);
    if (previous != on_terminate) g_previous_terminate = previous;
    // The engine's invariant failures: logged with a backtrace, then the process aborts.
    kelva_engine::set_panic_hook([](std::string_view message) { log_panic(fmt::format("panicked: {}", message)); });
}

// ---- start-up lines ----

void log_startup(const LogArgs& args, std::string_view program, int argc, const char* const* argv) {
    const char* target = "kelva_app::logging";
    if (!enabled(Level::Info, target)) return;
    log(Level::Info, target, fmt::format("{} 0.9.0 on linux/x86_64, pid {}", program, ::getpid()));
    std::string list = "[";
    for (int i = 1; i < argc; ++i) {
        if (i > 1) list += ", ";
        list += quote_text(argv[i]);
    }
    list += "]";
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    log(Level::Info, target,
        fmt::format("arguments {}, working directory {}", list, ec ? std::string("\"\"") : quote_text(cwd.string())));
    Level file_max = Filter::parse_lenient(select_filter(args.log_file, kDefaultFileFilter)).max_level();
    std::string file = file_max == Level::Off
                           ? std::string("disabled")
                           : fmt::format("`{}` in {}", args.log_file, display(args.dir ? *args.dir : local_state_logs_dir()));
    log(Level::Info, target, fmt::format("logging: console `{}`, file {}", args.console, file));
    const auto& dirs = local_state_dirs();
    log(Level::Info, target, fmt::format("local state: config {}, cache {}", display(dirs.root), display(dirs.cache)));
}

}  // namespace kelva_app::logging
