#include "engine/log.hpp"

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
PanicHook& current_panic_hook() {
    static PanicHook hook;
    return hook;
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

PanicHook set_panic_hook(PanicHook hook) {
    std::lock_guard lock(sink_mutex());
    PanicHook old = std::move(current_panic_hook());
    current_panic_hook() = std::move(hook);
    return old;
}

void panic(std::string_view message) {
    PanicHook hook;
    {
        std::lock_guard lock(sink_mutex());
        hook = current_panic_hook();
    }
    if (hook)
        hook(message);
    else
        log(LogLevel::Error, "panic", message);
    std::abort();
}

}  // namespace kelva_engine
