#pragma once
// Turns the engine's fatal errors into exceptions while a console test runs.
#include <stdexcept>
#include <string>

#include "engine/log.hpp"

namespace kelva_console_test {

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FatalAsException {
public:
    FatalAsException() {
        old_ = kelva_engine::set_panic_hook([](std::string_view m) { throw Fatal(std::string(m)); });
        old_sink_ = kelva_engine::set_log_sink([](const kelva_engine::LogRecord&) {});
    }
    ~FatalAsException() {
        kelva_engine::set_panic_hook(std::move(old_));
        kelva_engine::set_log_sink(std::move(old_sink_));
    }

private:
    kelva_engine::PanicHook old_;
    kelva_engine::LogSink old_sink_;
};

// The message of the fatal error `f` raises, or "" when it returns.
template <class F>
std::string fatal_message(F&& f) {
    try {
        f();
    } catch (const Fatal& fatal) {
        return fatal.what();
    }
    return "";
}

}  // namespace kelva_console_test
