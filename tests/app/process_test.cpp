// labels: launch
#include <gtest/gtest.h>

#include <pthread.h>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "app/process.hpp"
#include "engine/tasks/thread.hpp"

namespace {

std::size_t stack_of_new_thread() {
    std::size_t size = 0;
    std::thread t([&] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
    });
    t.join();
    return size;
}

}  // namespace

TEST(ThreadStack, DefaultAndConfigured) {
    ::unsetenv("KELVA_MIN_STACK");
    EXPECT_EQ(kelva_app::configure_default_thread_stack(), kelva_app::kDefaultThreadStack);
    EXPECT_GE(stack_of_new_thread(), kelva_app::kDefaultThreadStack);

    // A size the user configured is kept (what new threads are asked for; glibc may still hand
    // out a larger cached stack).
    ::setenv("KELVA_MIN_STACK", "16777216", 1);
    EXPECT_EQ(kelva_app::configure_default_thread_stack(), 16777216u);
    ::unsetenv("KELVA_MIN_STACK");
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_default_np(&attr), 0);
    std::size_t requested = 0;
    pthread_attr_getstacksize(&attr, &requested);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(requested, 16777216u);
    EXPECT_GE(stack_of_new_thread(), 16777216u);
    // The engine's own threads, which name their stack size, follow the same setting, as do oneTBB's
    // workers, whatever starts the parallel loop.
    EXPECT_EQ(kelva_engine::default_thread_stack_size(), 16777216u);
    EXPECT_EQ(tbb::global_control::active_value(tbb::global_control::thread_stack_size), 16777216u);
    std::atomic<std::size_t> smallest_worker_stack{SIZE_MAX};
    const auto main_thread = std::this_thread::get_id();
    tbb::parallel_for(0, 256, [&](int) {
        if (std::this_thread::get_id() == main_thread) return;
        std::size_t size = 0;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        std::size_t seen = smallest_worker_stack.load();
        while (size < seen && !smallest_worker_stack.compare_exchange_weak(seen, size)) {
        }
    });
    if (smallest_worker_stack.load() != SIZE_MAX) {
        EXPECT_GE(smallest_worker_stack.load(), 16777216u);
    }

    EXPECT_EQ(kelva_app::parse_stack_size(std::string("abc")), std::nullopt);
    EXPECT_EQ(kelva_app::parse_stack_size(std::string("0")), std::nullopt);
    EXPECT_EQ(kelva_app::parse_stack_size(std::string("")), std::nullopt);
    EXPECT_EQ(kelva_app::parse_stack_size(std::string("99999999999999999999999")), std::nullopt);
}
