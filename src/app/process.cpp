#include "app/process.hpp"

#include <pthread.h>

#include <cstdlib>

#include "engine/tasks/parallel.hpp"
#include "engine/tasks/thread.hpp"

namespace kelva_app {

std::optional<std::size_t> parse_stack_size(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    std::size_t v = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return std::nullopt;
        if (v > (SIZE_MAX - 9) / 10) return std::nullopt;
        v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    if (v == 0) return std::nullopt;
    return v;
}

std::size_t configure_default_thread_stack() {
    const char* var = std::getenv(kThreadStackVariable);
    auto configured = parse_stack_size(var ? std::optional<std::string>(var) : std::nullopt);
    std::size_t size = configured ? *configured : kDefaultThreadStack;
    if (size < static_cast<std::size_t>(PTHREAD_STACK_MIN)) size = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    // The engine's named threads and oneTBB's workers set their stack explicitly: same size.
    kelva_engine::set_default_thread_stack_size(size);
    kelva_engine::set_parallel_worker_stack_size(size);
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0) return 0;
    std::size_t in_force = 0;
    if (pthread_attr_setstacksize(&attr, size) == 0 && pthread_setattr_default_np(&attr) == 0) in_force = size;
    pthread_attr_destroy(&attr);
    return in_force;
}

}  // namespace kelva_app
