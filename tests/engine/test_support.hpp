#pragma once
// Captures engine log records and turns fatal errors into exceptions for the duration of a test.
#include "engine/log.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace kelva_engine_test {

struct Panic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class LogCapture {
public:
    LogCapture() {
        old_sink_ = kelva_engine::set_log_sink([this](const kelva_engine::LogRecord& r) {
            records.push_back({r.level, std::string(r.target), std::string(r.message)});
        });
        old_hook_ = kelva_engine::set_panic_hook([](std::string_view m) { throw Panic(std::string(m)); });
    }
    ~LogCapture() {
        kelva_engine::set_log_sink(std::move(old_sink_));
        kelva_engine::set_panic_hook(std::move(old_hook_));
    }
    struct Record {
        kelva_engine::LogLevel level;
        std::string target;
        std::string message;
    };
    std::vector<Record> records;
    std::vector<std::string> at(kelva_engine::LogLevel level) const {
        std::vector<std::string> out;
        for (auto& r : records)
            if (r.level == level) out.push_back(r.message);
        return out;
    }

private:
    kelva_engine::LogSink old_sink_;
    kelva_engine::PanicHook old_hook_;
};

}  // namespace kelva_engine_test
