#include "engine/ecs/commands.hpp"

namespace kelva_engine {

void CommandQueue::apply(World& world, std::string_view owner) {
    // An apply reached from one of this queue's own commands leaves the rest to the outer one.
    if (busy_) return;
    busy_ = true;
    struct Done {
        CommandQueue& q;
        // Also on unwinding: the unapplied closures are destroyed and both vectors keep their storage.
        ~Done() {
            q.applying_.clear();
            q.busy_ = false;
        }
    } done{*this};
    // Commands may queue more commands (a closure using Commands on the same queue): keep going
    // until the queue stays empty.
    while (!commands_.empty()) {
        applying_.swap(commands_);
        for (auto& c : applying_) {
            auto status = c.ops->apply(c.bytes, world);
            if (!status.ok()) world.report_command_error(status.error(), owner);
        }
        applying_.clear();
    }
    // The next frame queues into the larger of the two storages.
    if (applying_.capacity() > commands_.capacity()) commands_.swap(applying_);
}

}  // namespace kelva_engine
