// labels: engine
#include "engine/ecs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Counts the heap allocations of this test program.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// These pair with the malloc above; inlined into a new-expression's cleanup, GCC sees free()
// meet operator new and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace kelva_engine;

namespace {

TEST(CommandQueue, SmallCommandsAllocateNothingOnceTheQueueHasGrown) {
    World w;
    CommandQueue q;
    int applied = 0;
    Entity e = w.spawn();
    auto frame = [&] {
        for (int i = 0; i < 100; ++i) q.push([&applied, e](World& world) { applied += world.alive(e) ? 1 : 0; });
        q.apply(w, "t");
    };
    frame();
    const long before = g_allocations.load();
    frame();
    frame();
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(applied, 300);
}

TEST(CommandQueue, LargeCommandsAndUnappliedCommandsAreReleased) {
    World w;
    auto token = std::make_shared<int>(0);
    {
        CommandQueue q;
        std::array<char, 256> big{};
        big[0] = 'x';
        q.push([token, big](World&) { *token += big[0]; });
        q.apply(w, "t");
        EXPECT_EQ(*token, 'x');
        // Queued but never applied: destroyed with the queue.
        for (int i = 0; i < 3; ++i) q.push([token](World&) { *token += 1; });
        q.push([token, big](World&) { *token += 1; });
        EXPECT_EQ(token.use_count(), 5);
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 'x');
}

TEST(CommandQueue, CommandsMovedWhileTheQueueGrowsKeepTheirState) {
    World w;
    CommandQueue q;
    std::vector<std::string> out;
    // Strings short enough to live inside the closure: a byte copy would break them.
    for (int i = 0; i < 40; ++i) q.push([&out, s = std::to_string(i)](World&) { out.push_back(s); });
    q.apply(w, "t");
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(out.front(), "0");
    EXPECT_EQ(out.back(), "39");
}

}  // namespace
