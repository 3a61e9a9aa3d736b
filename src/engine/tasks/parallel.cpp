#include "engine/tasks/parallel.hpp"

#include <tbb/global_control.h>

#include <memory>
#include <mutex>

namespace kelva_engine {

void set_parallel_worker_stack_size(std::size_t bytes) {
    // oneTBB applies the setting while the control object lives: keep it for the process.
    static std::mutex mutex;
    static std::unique_ptr<tbb::global_control> control;
    std::lock_guard lock(mutex);
    control.reset();
    control = std::make_unique<tbb::global_control>(tbb::global_control::thread_stack_size, bytes);
}

}  // namespace kelva_engine
