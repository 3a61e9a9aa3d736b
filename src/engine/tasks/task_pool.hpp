#pragma once
// Task pools for I/O and compute work. A spawned task hands back a Task<T>: poll it once a frame
// (it never waits); dropping the handle cancels the task (a task not yet started never starts; a
// running one may look at its CancelToken). A failure inside a task — an error value or a thrown
// exception — reaches the poller as an error value.
//
//   Task<Image> t = io_task_pool().spawn([path](const CancelToken&) { return load(path); });
//   if (auto done = t.poll()) { if (done->ok()) use(**done); else log(done->error()); }
#include "base/error.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kelva_engine {

class NamedThread;

class CancelToken {
public:
    bool cancelled() const { return flag_->load(std::memory_order_relaxed); }
    explicit CancelToken(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

namespace detail {
template <class T>
struct TaskState {
    std::mutex mutex;
    std::optional<kelva_base::Result<T>> result;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};
template <class T> struct UnwrapResult { using type = T; static constexpr bool is_result = false; };
template <class T> struct UnwrapResult<kelva_base::Result<T>> { using type = T; static constexpr bool is_result = true; };
}  // namespace detail

template <class T>
class Task {
public:
    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : s_(std::move(s)) {}
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            cancel();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    ~Task() { cancel(); }

    // The outcome once the task is done (handed out once), otherwise nothing. Never waits.
    std::optional<kelva_base::Result<T>> poll() {
        if (!s_) return std::nullopt;
        std::lock_guard lock(s_->mutex);
        if (!s_->result) return std::nullopt;
        auto out = std::move(s_->result);
        s_->result.reset();
        return out;
    }
    bool valid() const { return s_ != nullptr; }
    void cancel() {
        if (s_) s_->cancelled->store(true);
        s_.reset();
    }

private:
    std::shared_ptr<detail::TaskState<T>> s_;
};

class TaskPool {
public:
    // Starts `threads` workers named "<name>-<i>" with the default stack size.
    TaskPool(std::string name, std::size_t threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // f(const CancelToken&) returns T or kelva_base::Result<T>.
    template <class F>
    auto spawn(F f) {
        using R = std::invoke_result_t<F&, const CancelToken&>;
        using T = typename detail::UnwrapResult<R>::type;
        auto state = std::make_shared<detail::TaskState<T>>();
        std::weak_ptr<detail::TaskState<T>> weak = state;
        auto flag = state->cancelled;
        enqueue(flag, [weak, flag, f = std::move(f)]() mutable {
            std::optional<kelva_base::Result<T>> outcome;
            try {
                if constexpr (detail::UnwrapResult<R>::is_result) {
                    outcome.emplace(f(CancelToken(flag)));
                } else if constexpr (std::is_void_v<T>) {
                    f(CancelToken(flag));
                    outcome.emplace(kelva_base::Result<T>());
                } else {
                    outcome.emplace(f(CancelToken(flag)));
                }
            } catch (const std::exception& e) {
                outcome.emplace(kelva_base::Error(std::string("task failed: ") + e.what()));
            } catch (...) {
                outcome.emplace(kelva_base::Error("task failed: unknown exception"));
            }
            if (auto s = weak.lock()) {
                std::lock_guard lock(s->mutex);
                s->result = std::move(outcome);
            }
        });
        return Task<T>(std::move(state));
    }

    std::size_t thread_count() const { return workers_.size(); }
    const std::string& name() const { return name_; }

private:
    struct Job {
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::function<void()> run;
    };
    void enqueue(std::shared_ptr<std::atomic<bool>> cancelled, std::function<void()> run);
    void work();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<NamedThread>> workers_;
};

// The process-wide pools, started on first use.
TaskPool& io_task_pool();
TaskPool& compute_task_pool();

}  // namespace kelva_engine
