#include "base/panic.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kelva_base {

namespace {

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

PanicHook& current_hook() {
    static PanicHook hook;
    return hook;
}

}  // namespace

PanicHook set_panic_hook(PanicHook hook) {
    std::lock_guard lock(hook_mutex());
    PanicHook old = std::move(current_hook());
    current_hook() = std::move(hook);
    return old;
}

bool has_panic_hook() {
    std::lock_guard lock(hook_mutex());
    return static_cast<bool>(current_hook());
}

void panic(std::string_view message) {
    PanicHook hook;
    {
        std::lock_guard lock(hook_mutex());
        hook = current_hook();
    }
    if (hook) {
        hook(message);
    } else {
        std::fprintf(stderr, "panic: %.*s\n", static_cast<int>(message.size()), message.data());
    }
    std::abort();
}

}  // namespace kelva_base
