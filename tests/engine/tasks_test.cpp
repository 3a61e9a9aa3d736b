// labels: engine
#include "engine/tasks/channel.hpp"
#include "engine/tasks/parallel.hpp"
#include "engine/tasks/task_pool.hpp"
#include "engine/tasks/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>

using namespace kelva_engine;
using namespace std::chrono_literals;

namespace {

template <class T>
kelva_base::Result<T> poll_until_done(Task<T>& task) {
    for (int i = 0; i < 5000; ++i) {
        if (auto r = task.poll()) return std::move(*r);
        std::this_thread::sleep_for(1ms);
    }
    return kelva_base::Error("timed out");
}

TEST(Tasks, ResultsAndFailuresReachThePoller) {
    TaskPool pool("test", 2);
    auto ok = pool.spawn([](const CancelToken&) { return 42; });
    auto err = pool.spawn([](const CancelToken&) -> kelva_base::Result<int> { return kelva_base::Error("bad input"); });
    auto thrown = pool.spawn([](const CancelToken&) -> int { throw std::runtime_error("boom"); });
    auto done = poll_until_done(ok);
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(*done, 42);
    EXPECT_EQ(poll_until_done(err).error().message(), "bad input");
    EXPECT_EQ(poll_until_done(thrown).error().message(), "task failed: boom");
    // The outcome is handed out once.
    EXPECT_FALSE(ok.poll().has_value());
}

TEST(Tasks, PollNeverWaitsAndDroppingCancels) {
    TaskPool pool("test", 1);
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    auto blocker = pool.spawn([&](const CancelToken&) {
        ++started;
        while (!release) std::this_thread::sleep_for(1ms);
        return 1;
    });
    while (started == 0) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(blocker.poll().has_value());
    std::atomic<bool> ran{false};
    {
        auto dropped = pool.spawn([&](const CancelToken&) { ran = true; });
    }
    std::atomic<bool> saw_cancel{false};
    std::atomic<bool> running{false};
    auto cooperative = pool.spawn([&](const CancelToken& token) {
        running = true;
        while (!token.cancelled()) std::this_thread::sleep_for(1ms);
        saw_cancel = true;
    });
    release = true;
    ASSERT_TRUE(poll_until_done(blocker).ok());
    while (!running) std::this_thread::sleep_for(1ms);
    cooperative.cancel();
    for (int i = 0; i < 5000 && !saw_cancel; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(saw_cancel);
    EXPECT_FALSE(ran);
}

TEST(Threads, NamesStackSizeAndFailureOnJoin) {
    std::string seen_name;
    std::size_t seen_stack = 0;
    auto t = NamedThread::spawn("prepare session load", [&] {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        seen_name = buf;
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &seen_stack);
        pthread_attr_destroy(&attr);
    }, 8u * 1024 * 1024);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t->name(), "prepare session load");
    ASSERT_TRUE(t->join().ok());
    EXPECT_EQ(seen_name, "prepare session");
    // The C library may hand out a larger cached stack, never a smaller one.
    EXPECT_GE(seen_stack, 8u * 1024 * 1024);

    std::size_t big_stack = 0;
    auto big = NamedThread::spawn("big", [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &big_stack);
        pthread_attr_destroy(&attr);
    }, 48u * 1024 * 1024);
    ASSERT_TRUE(big.ok());
    ASSERT_TRUE(big->join().ok());
    EXPECT_GE(big_stack, 48u * 1024 * 1024);

    std::size_t default_stack = 0;
    auto d = NamedThread::spawn("default", [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &default_stack);
        pthread_attr_destroy(&attr);
    });
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE(d->join().ok());
    EXPECT_GE(default_stack, DEFAULT_THREAD_STACK_SIZE);

    auto bad = NamedThread::spawn("worker", [] { throw std::runtime_error("disk gone"); });
    ASSERT_TRUE(bad.ok());
    auto status = bad->join();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "thread worker failed: disk gone");
}

TEST(Threads, OsNameIsCutOnACharacterBoundary) {
    EXPECT_EQ(os_thread_name("short"), "short");
    EXPECT_EQ(os_thread_name("abcdefghijklmnopq"), "abcdefghijklmno");
    // "é" is two bytes at positions 14 and 15: the cut falls before it.
    EXPECT_EQ(os_thread_name("abcdefghijklmn\xc3\xa9z"), "abcdefghijklmn");
}

TEST(Channels, UnboundedManyProducersThenDisconnected) {
    auto [tx, rx] = channel<int>();
    {
        auto tx2 = tx;
        std::thread a([t = std::move(tx)]() mutable {
            for (int i = 0; i < 100; ++i) ASSERT_TRUE(t.send(i).ok());
        });
        std::thread b([t = std::move(tx2)]() mutable {
            for (int i = 0; i < 100; ++i) ASSERT_TRUE(t.send(1000 + i).ok());
        });
        a.join();
        b.join();
    }
    int count = 0, last_a = -1, last_b = 999;
    for (;;) {
        auto r = rx.try_recv();
        if (!r.ok()) {
            EXPECT_EQ(r.error().message(), "channel disconnected");
            break;
        }
        ASSERT_TRUE(r->has_value());
        int v = **r;
        // Each producer's messages arrive in its own order.
        if (v < 1000) { EXPECT_GT(v, last_a); last_a = v; }
        else { EXPECT_GT(v, last_b); last_b = v; }
        ++count;
    }
    EXPECT_EQ(count, 200);
}

TEST(Channels, EmptyIsNotDisconnectedAndSendToDroppedReceiverFails) {
    auto [tx, rx] = channel<int>();
    auto r = rx.try_recv();
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->has_value());
    { auto gone = std::move(rx); }
    EXPECT_FALSE(tx.send(1).ok());
}

TEST(Channels, BoundedSendBlocksUntilThereIsRoom) {
    auto [tx, rx] = bounded_channel<int>(2);
    std::atomic<int> sent{0};
    std::thread producer([&, t = std::move(tx)]() mutable {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(t.send(i).ok());
            ++sent;
        }
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sent.load(), 2);
    EXPECT_EQ(*rx.recv(), 0);
    producer.join();
    EXPECT_EQ(sent.load(), 3);
    EXPECT_EQ(*rx.recv(), 1);
    EXPECT_EQ(*rx.recv(), 2);
    EXPECT_EQ(rx.recv().error().message(), "channel disconnected");
}

TEST(Channels, OneshotReplyOrSenderDropped) {
    {
        auto [reply, answer] = oneshot<std::string>();
        auto empty = answer.try_recv();
        ASSERT_TRUE(empty.ok());
        EXPECT_FALSE(empty->has_value());
        ASSERT_TRUE(reply.send("done").ok());
        EXPECT_EQ(*answer.recv(), "done");
    }
    {
        auto [reply, answer] = oneshot<std::string>();
        { auto gone = std::move(reply); }
        auto r = answer.try_recv();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "sender dropped");
        EXPECT_EQ(answer.recv().error().message(), "sender dropped");
    }
    {
        // A sender replaced by another one is dropped: its receiver must not wait forever.
        auto [reply, answer] = oneshot<int>();
        auto [other_reply, other_answer] = oneshot<int>();
        reply = std::move(other_reply);
        auto r = answer.try_recv();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "sender dropped");
        ASSERT_TRUE(reply.send(7).ok());
        EXPECT_EQ(*other_answer.recv(), 7);
    }
}

TEST(Parallel, ResultsKeepInputOrder) {
    std::vector<int> inputs(100000);
    std::iota(inputs.begin(), inputs.end(), 0);
    auto out = parallel_map(inputs, [](const int& x) { return std::to_string(x * 3); });
    ASSERT_EQ(out.size(), inputs.size());
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], std::to_string(int(i) * 3));
    EXPECT_TRUE(parallel_map(std::vector<int>{}, [](const int& x) { return x; }).empty());
}

}  // namespace
