#pragma once
// The application: a world, its schedules and the modules that fill them.
//
//   struct ScorePlugin : kelva_engine::Module {
//       void build(App& app) override {
//           app.init_resource<Score>();
//           app.add_message<Hit>();
//           app.add_systems(Update, KELVA_SYSTEM(score::count_hits).run_if(in_state(AppState::InGame)));
//       }
//   };
//   App app;
//   app.add_module(ScorePlugin{});
//   app.update();          // one frame: (first frame: PreStartup, Startup), PreUpdate, Update,
//                          // PostUpdate, Last, StateTransition
//   int code = app.run();  // the runner (headless by default) until an AppExit message
#include "engine/app/module.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/state.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelva_engine {

// An ordered, editable list of modules.
class ModuleGroup {
public:
    template <class M>
    ModuleGroup&& add(M module) && {
        push(type_index<M>(), type_name<M>(), std::make_unique<M>(std::move(module)), entries_.size());
        return std::move(*this);
    }
    // Replaces a member in place.
    template <class M>
    ModuleGroup&& set(M module) && {
        entries_[index_of(type_index<M>(), type_name<M>())].module = std::make_unique<M>(std::move(module));
        return std::move(*this);
    }
    template <class Target, class M>
    ModuleGroup&& add_before(M module) && {
        auto at = index_of(type_index<Target>(), type_name<Target>());
        push(type_index<M>(), type_name<M>(), std::make_unique<M>(std::move(module)), at);
        return std::move(*this);
    }
    template <class Target, class M>
    ModuleGroup&& add_after(M module) && {
        auto at = index_of(type_index<Target>(), type_name<Target>()) + 1;
        push(type_index<M>(), type_name<M>(), std::make_unique<M>(std::move(module)), at);
        return std::move(*this);
    }
    template <class M>
    ModuleGroup&& disable() && {
        entries_[index_of(type_index<M>(), type_name<M>())].enabled = false;
        return std::move(*this);
    }
    template <class M>
    ModuleGroup&& enable() && {
        entries_[index_of(type_index<M>(), type_name<M>())].enabled = true;
        return std::move(*this);
    }
    // Names of the enabled members, in order.
    std::vector<std::string> names() const;

private:
    friend class App;
    struct Entry {
        TypeIndex type;
        std::string name;
        std::unique_ptr<Module> module;
        bool enabled = true;
    };
    void push(TypeIndex type, std::string_view name, std::unique_ptr<Module> module, std::size_t at);
    std::size_t index_of(TypeIndex type, std::string_view name) const;
    std::vector<Entry> entries_;
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() { return world_; }

    App& add_systems(const ScheduleLabel& label, SystemConfigs configs);
    App& configure_sets(const ScheduleLabel& label, SetConfig config);
    Schedule& schedule(const ScheduleLabel& label);

    template <class T>
    App& insert_resource(T value) {
        world_.insert_resource(std::move(value));
        return *this;
    }
    // Inserts a default value only when the resource is absent.
    template <class T>
    App& init_resource() {
        world_.init_resource<T>();
        return *this;
    }
    template <class T>
    App& add_message() {
        world_.add_message<T>();
        return *this;
    }

    // A state machine starting at S{} (init_state) or at `value` (insert_state).
    template <class S>
    App& init_state() {
        return insert_state(S{});
    }
    template <class S>
    App& insert_state(S value) {
        bool fresh = !world_.contains_resource<State<S>>();
        world_.insert_resource(State<S>(value));
        world_.init_resource<NextState<S>>();
        world_.add_message<StateTransitionEvent<S>>();
        if (fresh)
            add_systems(StateTransition, system(fmt::format("kelva_engine::apply_state_transition<{}>", type_name<S>()),
                                                &apply_state_transition<S>));
        return *this;
    }

    // Builds the module now. Adding a module twice, or after the app was built, is fatal.
    template <class M>
    App& add_module(M module) {
        add_module_boxed(type_index<M>(), type_name<M>(), std::make_unique<M>(std::move(module)));
        return *this;
    }
    App& add_modules(ModuleGroup group);
    template <class M>
    bool is_module_added() const {
        for (auto& m : modules_)
            if (m.type == type_index<M>()) return true;
        return false;
    }

    // Ends the building: runs each module's finish step. Done by the first update if not before.
    void finish();
    bool finished() const { return finished_; }

    // Steps one frame.
    void update();
    // The exit code of the first AppExit written since the last check, if any (errors win).
    std::optional<int> take_exit();

    using Runner = std::function<int(App&)>;
    void set_runner(Runner runner) { runner_ = std::move(runner); }
    // Runs the runner; the default steps frames until an AppExit message arrives.
    int run();

private:
    void add_module_boxed(TypeIndex type, std::string_view name, std::unique_ptr<Module> module);
    void update_time();

    struct Added {
        TypeIndex type;
        std::string name;
        std::unique_ptr<Module> module;
    };
    World world_;
    std::vector<Added> modules_;
    bool finished_ = false;
    bool started_ = false;
    int building_ = 0;
    Runner runner_;
    std::uint64_t exit_cursor_ = 0;
    std::uint64_t last_clock_ns_ = 0;
};

// Runs frames until an AppExit message is written; returns its code.
int run_headless(App& app);

}  // namespace kelva_engine
