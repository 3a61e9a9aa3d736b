#include "engine/tasks/parallel.hpp"

#include "engine/tasks/thread.hpp"

#include <tbb/global_control.h>

#include <memory>
#include <mutex>

namespace kelva_engine {

void configure_parallel_workers() {
    static std::once_flag once;
    static std::unique_ptr<tbb::global_control> control;
    std::call_once(once, [] {
        control = std::make_unique<tbb::global_control>(tbb::global_control::thread_stack_size,
                                                        default_thread_stack_size());
    });
}

}  // namespace kelva_engine
