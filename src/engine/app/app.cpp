#include "engine/app/app.hpp"

#include "engine/log.hpp"

#include <chrono>

namespace kelva_engine {

// ---- module groups

void ModuleGroup::push(TypeIndex type, std::string_view name, std::unique_ptr<Module> module, std::size_t at) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].type != type) continue;
        // Adding a member again moves it to the new place with the new value.
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        if (at > i) --at;
        break;
    }
    at = std::min(at, entries_.size());
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{type, std::string(name), std::move(module), true});
}

std::size_t ModuleGroup::index_of(TypeIndex type, std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].type == type) return i;
    panic(fmt::format("module {} is not in the module group", name));
}

std::vector<std::string> ModuleGroup::names() const {
    std::vector<std::string> out;
    for (auto& e : entries_)
        if (e.enabled) out.push_back(e.name);
    return out;
}

// ---- app

App::App() {
    world_.insert_resource(Schedules{});
    world_.add_message<AppExit>();
    world_.insert_resource(RealTime{});
    world_.insert_resource(VirtualTime{});
    world_.insert_resource(FrameCount{});
    // The phases exist from the start so that the frame order is fixed.
    for (auto* label : {&PreStartup, &Startup, &PreUpdate, &Update, &PostUpdate, &Last, &StateTransition})
        world_.resource<Schedules>().get_or_create(*label);
}

App::~App() = default;

Schedule& App::schedule(const ScheduleLabel& label) { return world_.resource<Schedules>().get_or_create(label); }

App& App::add_systems(const ScheduleLabel& label, SystemConfigs configs) {
    schedule(label).add_systems(std::move(configs));
    return *this;
}

App& App::configure_sets(const ScheduleLabel& label, SetConfig config) {
    schedule(label).configure_sets(std::move(config));
    return *this;
}

void App::add_module_boxed(TypeIndex type, std::string_view name, std::unique_ptr<Module> module) {
    if (finished_) panic(fmt::format("module {} added after the app was built", name));
    for (auto& m : modules_)
        if (m.type == type) panic(fmt::format("module {} was already added", name));
    modules_.push_back(Added{type, std::string(name), nullptr});
    ++building_;
    module->build(*this);
    --building_;
    // The list may have grown while building; find the entry again.
    for (auto& m : modules_)
        if (m.type == type) m.module = std::move(module);
}

App& App::add_modules(ModuleGroup group) {
    for (auto& e : group.entries_)
        if (e.enabled) add_module_boxed(e.type, e.name, std::move(e.module));
    return *this;
}

void App::finish() {
    if (finished_) return;
    finished_ = true;
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].module) modules_[i].module->finish(*this);
}

void App::update_time() {
    using namespace std::chrono;
    auto now = static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    std::uint64_t delta = 0;
    if (auto* manual = world_.get_resource<ManualTimeStep>(); manual && manual->delta_ns) {
        delta = *manual->delta_ns;
    } else if (started_) {
        delta = now - last_clock_ns_;
    }
    last_clock_ns_ = now;
    auto& real = world_.resource<RealTime>();
    real.delta_ns = delta;
    real.elapsed_ns += delta;
    auto& virt = world_.resource<VirtualTime>();
    virt.delta_ns = virt.paused ? 0 : delta;
    virt.elapsed_ns += virt.delta_ns;
}

void App::update() {
    finish();
    world_.update_messages();
    update_time();
    if (!started_) {
        started_ = true;
        run_schedule(world_, PreStartup);
        run_schedule(world_, Startup);
        // The initial states are entered before the first update.
        run_schedule(world_, StateTransition);
    }
    run_schedule(world_, PreUpdate);
    run_schedule(world_, Update);
    run_schedule(world_, PostUpdate);
    run_schedule(world_, Last);
    run_schedule(world_, StateTransition);
    world_.resource<FrameCount>().value += 1;
}

std::optional<int> App::take_exit() {
    auto* messages = world_.get_resource<Messages<AppExit>>();
    if (!messages) return std::nullopt;
    std::optional<int> code;
    for (const AppExit& e : messages->read_from(exit_cursor_)) {
        if (!code || (*code == 0 && e.code != 0)) code = e.code;
    }
    return code;
}

int App::run() {
    finish();
    if (runner_) return runner_(*this);
    return run_headless(*this);
}

int run_headless(App& app) {
    for (;;) {
        app.update();
        if (auto code = app.take_exit()) return *code;
    }
}

}  // namespace kelva_engine
