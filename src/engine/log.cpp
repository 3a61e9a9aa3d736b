#include "engine/log.hpp"

#include "base/panic.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kelva_engine {
namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}
LogSink& current_sink() {
    static LogSink sink;
    return sink;
}
LogFilter& current_filter() {
    static LogFilter filter;
    return filter;
}
void stderr_sink(const LogRecord& record) {
    std::string line = fmt::format("{:>5} {}: {}\n", level_name(record.level), record.target, record.message);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string_view level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "ERROR";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Info: return "INFO";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Trace: return "TRACE";
    }
    return "?";
}

LogSink set_log_sink(LogSink sink) {
    std::lock_guard lock(sink_mutex());
    LogSink old = std::move(current_sink());
    current_sink() = std::move(sink);
    return old;
}

LogFilter set_log_filter(LogFilter filter) {
    std::lock_guard lock(sink_mutex());
    LogFilter old = std::move(current_filter());
    current_filter() = std::move(filter);
    return old;
}

bool log_enabled(LogLevel level, std::string_view target) {
    LogFilter filter;
    {
        std::lock_guard lock(sink_mutex());
        if (!current_filter()) return true;
        filter = current_filter();
    }
    return filter(level, target);
}

void log(LogLevel level, std::string_view target, std::string_view message) {
    LogSink sink;
    {
        std::lock_guard lock(sink_mutex());
        sink = current_sink();
    }
    LogRecord record{level, target, message};
    if (sink)
        sink(record);
    else
        stderr_sink(record);
}

PanicHook set_panic_hook(PanicHook hook) { return kelva_base::set_panic_hook(std::move(hook)); }

void panic(std::string_view message) {
    // Without an installed handler the message still reaches the log sinks.
    if (!kelva_base::has_panic_hook()) {
        log(LogLevel::Error, "panic", message);
        std::abort();
    }
    kelva_base::panic(message);
}

}  // namespace kelva_engine
