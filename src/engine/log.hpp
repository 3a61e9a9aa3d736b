#pragma once
// The engine's logging facade and fatal-error hook.
//
// Records carry a level, a target (the module path that logs, e.g. "kelva_engine::ecs") and the
// message. The launch layer plugs its own sinks in with set_log_sink(); until then records go to
// stderr. Filtering is the sink's business.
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

// Replaces the sink; an empty function restores the stderr sink. Returns the previous sink.
LogSink set_log_sink(LogSink sink);

void log(LogLevel level, std::string_view target, std::string_view message);

template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}

// Called for a violated internal invariant. The hook runs first (the default logs the message at
// error level); if it returns, the process aborts. A hook may throw to unwind instead (tests do).
using PanicHook = kelva_base::PanicHook;
PanicHook set_panic_hook(PanicHook hook);
[[noreturn]] void panic(std::string_view message);

}  // namespace kelva_engine
