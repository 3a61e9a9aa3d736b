#pragma once
// The program's logging front-end and fatal-error hook.
//
// Records carry a level, a target (the module path that logs, e.g. "kelva_engine::ecs") and the
// message. The launch layer plugs its sinks in with set_log_sink() and its filter with
// set_log_filter(); until then records go to stderr, unfiltered. A record the filter drops is never
// formatted.
//
//   kelva_engine::log_warn("kelva_render::fog", "fog table missing: {}", name);
//   kelva_engine::panic("schedule Update has a dependency cycle: ...");  // never returns
#include "base/panic.hpp"
#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>

namespace kelva_engine {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

std::string_view level_name(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string_view target;
    std::string_view message;
};

using LogSink = std::function<void(const LogRecord&)>;
// Whether a record of the level and target would be written anywhere.
using LogFilter = std::function<bool(LogLevel level, std::string_view target)>;

// Replaces the sink; an empty function restores the stderr sink. Returns the previous sink.
LogSink set_log_sink(LogSink sink);
// Replaces the filter; an empty function lets everything through. Returns the previous filter.
LogFilter set_log_filter(LogFilter filter);

bool log_enabled(LogLevel level, std::string_view target);
// Writes a formatted record (the filter is the caller's business; the functions below check it).
void log(LogLevel level, std::string_view target, std::string_view message);

template <class... Args>
void log_at(LogLevel level, std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (log_enabled(level, target)) log(level, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log_at(LogLevel::Error, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log_at(LogLevel::Warn, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log_at(LogLevel::Info, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log_at(LogLevel::Debug, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void log_trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log_at(LogLevel::Trace, target, f, std::forward<Args>(args)...);
}

// Called for a violated internal invariant. The hook runs first (the default logs the message at
// error level); if it returns, the process aborts. A hook may throw to unwind instead (tests do).
using PanicHook = kelva_base::PanicHook;
PanicHook set_panic_hook(PanicHook hook);
[[noreturn]] void panic(std::string_view message);

}  // namespace kelva_engine
