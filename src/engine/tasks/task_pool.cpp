#include "engine/tasks/task_pool.hpp"

#include "engine/log.hpp"
#include "engine/tasks/thread.hpp"

#include <algorithm>
#include <thread>

namespace kelva_engine {

TaskPool::TaskPool(std::string name, std::size_t threads) : name_(std::move(name)) {
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) {
        auto t = NamedThread::spawn(name_ + "-" + std::to_string(i), [this] { work(); });
        if (!t.ok()) {
            log_error("kelva_engine::tasks", "{}", t.error().chained());
            continue;
        }
        workers_.push_back(std::make_unique<NamedThread>(std::move(*t)));
    }
    if (workers_.empty()) panic(fmt::format("task pool {} has no worker", name_));
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Work not started is dropped; its handles see nothing more.
        jobs_.clear();
    }
    wake_.notify_all();
    for (auto& w : workers_) {
        auto status = w->join();
        if (!status.ok()) log_error("kelva_engine::tasks", "{}", status.error().chained());
    }
}

void TaskPool::enqueue(std::shared_ptr<std::atomic<bool>> cancelled, std::function<void()> run) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(cancelled), std::move(run)});
    }
    wake_.notify_one();
}

void TaskPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job.cancelled->load()) continue;
        job.run();
    }
}

TaskPool& io_task_pool() {
    static TaskPool pool("io", 4);
    return pool;
}

TaskPool& compute_task_pool() {
    static TaskPool pool("compute", std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace kelva_engine
