#pragma once
// Channels between threads.
//
//   auto [tx, rx] = channel<Job>();            // unbounded, many senders, one receiver
//   auto [tx, rx] = bounded_channel<Job>(4);   // send blocks while 4 are waiting
//   auto [reply, answer] = oneshot<Response>();  // one value; dropping the sender is reported
//
// A receiver polled once a frame uses try_recv(): a value, nothing yet, or an error once every
// sender is gone ("channel disconnected"; for a one-shot reply "sender dropped").
#include "base/error.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelva_engine {

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable readable;
    std::condition_variable writable;
    std::deque<T> queue;
    std::size_t capacity = 0;  // 0: unbounded
    std::size_t senders = 1;
    bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
    Sender(const Sender& o) : s_(o.s_) {
        if (s_) {
            std::lock_guard lock(s_->mutex);
            ++s_->senders;
        }
    }
    Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
    Sender& operator=(Sender o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    ~Sender() { release(); }

    // Blocks while a bounded channel is full; an error once the receiver is gone.
    kelva_base::Status send(T value) {
        std::unique_lock lock(s_->mutex);
        if (s_->capacity)
            s_->writable.wait(lock, [&] { return !s_->receiver_alive || s_->queue.size() < s_->capacity; });
        if (!s_->receiver_alive) return kelva_base::Error("channel receiver dropped");
        s_->queue.push_back(std::move(value));
        lock.unlock();
        s_->readable.notify_one();
        return {};
    }

private:
    void release() {
        if (!s_) return;
        {
            std::lock_guard lock(s_->mutex);
            --s_->senders;
        }
        s_->readable.notify_all();
        s_.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
        if (this != &o) {
            release();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    ~Receiver() { release(); }

    // Never waits: a value, nothing (empty optional), or "channel disconnected" once drained.
    kelva_base::Result<std::optional<T>> try_recv() {
        std::unique_lock lock(s_->mutex);
        if (!s_->queue.empty()) return std::optional<T>(pop(lock));
        if (s_->senders == 0) return kelva_base::Error("channel disconnected");
        return std::optional<T>();
    }
    // Waits for a value, or "channel disconnected".
    kelva_base::Result<T> recv() {
        std::unique_lock lock(s_->mutex);
        s_->readable.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
        if (s_->queue.empty()) return kelva_base::Error("channel disconnected");
        return pop(lock);
    }

private:
    T pop(std::unique_lock<std::mutex>& lock) {
        T v = std::move(s_->queue.front());
        s_->queue.pop_front();
        lock.unlock();
        s_->writable.notify_one();
        return v;
    }
    void release() {
        if (!s_) return;
        {
            std::lock_guard lock(s_->mutex);
            s_->receiver_alive = false;
            s_->queue.clear();
        }
        s_->writable.notify_all();
        s_.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto s = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(s), Receiver<T>(s)};
}

// capacity 0 is taken as 1: a send always has a slot to wait for.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
    auto s = std::make_shared<detail::ChannelState<T>>();
    s->capacity = capacity == 0 ? 1 : capacity;
    return {Sender<T>(s), Receiver<T>(s)};
}

template <class T>
class OneshotSender {
public:
    explicit OneshotSender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
    OneshotSender(OneshotSender&&) noexcept = default;
    // The reply this sender held is dropped, so its receiver learns the sender is gone.
    OneshotSender& operator=(OneshotSender&& o) noexcept {
        if (this != &o) {
            drop();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    ~OneshotSender() { drop(); }
    // Consumes the sender; an error when the receiver is gone.
    kelva_base::Status send(T value) {
        if (!s_) return kelva_base::Error("reply already sent");
        auto status = Sender<T>(std::move(s_)).send(std::move(value));
        return status;
    }

private:
    void drop() {
        if (s_) Sender<T>(std::move(s_));
    }
    std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class OneshotReceiver {
public:
    explicit OneshotReceiver(std::shared_ptr<detail::ChannelState<T>> s) : rx_(std::move(s)) {}
    kelva_base::Result<std::optional<T>> try_recv() { return rename(rx_.try_recv()); }
    kelva_base::Result<T> recv() {
        auto r = rx_.recv();
        if (!r.ok()) return kelva_base::Error("sender dropped");
        return r;
    }

private:
    static kelva_base::Result<std::optional<T>> rename(kelva_base::Result<std::optional<T>> r) {
        if (!r.ok()) return kelva_base::Error("sender dropped");
        return r;
    }
    Receiver<T> rx_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto s = std::make_shared<detail::ChannelState<T>>();
    s->capacity = 1;
    return {OneshotSender<T>(s), OneshotReceiver<T>(s)};
}

}  // namespace kelva_engine
