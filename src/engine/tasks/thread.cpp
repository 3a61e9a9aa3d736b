#include "engine/tasks/thread.hpp"

#include "engine/log.hpp"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <exception>

namespace kelva_engine {

namespace {
std::atomic<std::size_t> g_default_stack{DEFAULT_THREAD_STACK_SIZE};
}

std::size_t default_thread_stack_size() { return g_default_stack.load(); }
void set_default_thread_stack_size(std::size_t bytes) { g_default_stack.store(bytes); }

struct NamedThread::Shared {
    std::string name;
    std::function<void()> body;
    pthread_t handle{};
    std::string failure;
    bool failed = false;
};

std::string os_thread_name(const std::string& name) {
    if (name.size() <= 15) return name;
    std::size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

namespace {
void* thread_main(void* arg) {
    auto* shared = static_cast<NamedThread::Shared*>(arg);
    pthread_setname_np(pthread_self(), os_thread_name(shared->name).c_str());
    try {
        shared->body();
    } catch (const std::exception& e) {
        shared->failed = true;
        shared->failure = e.what();
    } catch (...) {
        shared->failed = true;
        shared->failure = "unknown exception";
    }
    shared->body = nullptr;
    return nullptr;
}
}  // namespace

kelva_base::Result<NamedThread> NamedThread::spawn(std::string name, std::function<void()> body,
                                                   std::size_t stack_bytes) {
    auto shared = std::make_shared<Shared>();
    shared->name = std::move(name);
    shared->body = std::move(body);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    std::size_t stack = stack_bytes ? stack_bytes : default_thread_stack_size();
    int rc = pthread_attr_setstacksize(&attr, stack);
    if (rc == 0) rc = pthread_create(&shared->handle, &attr, &thread_main, shared.get());
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return kelva_base::Error(fmt::format("thread {} could not start: {}", shared->name, std::strerror(rc)));
    NamedThread t;
    t.state_ = std::move(shared);
    return t;
}

NamedThread::NamedThread(NamedThread&& o) noexcept : state_(std::move(o.state_)) {}

NamedThread& NamedThread::operator=(NamedThread&& o) noexcept {
    if (this != &o) {
        if (state_) (void)join();
        state_ = std::move(o.state_);
    }
    return *this;
}

NamedThread::~NamedThread() {
    if (state_) {
        auto status = join();
        if (!status.ok()) log_error("kelva_engine::tasks", "{}", status.error().chained());
    }
}

const std::string& NamedThread::name() const {
    static const std::string none;
    return state_ ? state_->name : none;
}

kelva_base::Status NamedThread::join() {
    if (!state_) return kelva_base::Error("thread not joinable");
    auto shared = std::move(state_);
    pthread_join(shared->handle, nullptr);
    if (shared->failed) return kelva_base::Error(fmt::format("thread {} failed: {}", shared->name, shared->failure));
    return {};
}

}  // namespace kelva_engine
