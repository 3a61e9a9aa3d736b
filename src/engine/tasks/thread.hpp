#pragma once
// Named threads with an explicit stack size. A failure inside the body is caught at the thread's
// boundary and handed to whoever joins it as an error value.
//
//   auto t = NamedThread::spawn("prepare session load", [] { ... }, 8 * 1024 * 1024);
//   kelva_base::Status s = t->join();
#include "base/error.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace kelva_engine {

inline constexpr std::size_t DEFAULT_THREAD_STACK_SIZE = 32u * 1024u * 1024u;

// The stack size of threads created without an explicit one (32 MiB unless changed).
std::size_t default_thread_stack_size();
void set_default_thread_stack_size(std::size_t bytes);

class NamedThread {
public:
    NamedThread() = default;
    NamedThread(NamedThread&&) noexcept;
    NamedThread& operator=(NamedThread&&) noexcept;
    // Joins a thread still running: a thread is never left detached.
    ~NamedThread();

    // The OS sees at most 15 bytes of the name; logs keep it whole. stack_bytes 0 = the default.
    static kelva_base::Result<NamedThread> spawn(std::string name, std::function<void()> body,
                                                 std::size_t stack_bytes = 0);

    const std::string& name() const;
    bool joinable() const { return state_ != nullptr; }
    // Waits for the end; the error carries what the body threw.
    kelva_base::Status join();

    struct Shared;

private:
    std::shared_ptr<Shared> state_;
};

// The name as the OS keeps it: cut to 15 bytes, never inside a UTF-8 sequence.
std::string os_thread_name(const std::string& name);

}  // namespace kelva_engine
