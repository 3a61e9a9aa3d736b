#include "engine/ecs/commands.hpp"

namespace kelva_engine {

void CommandQueue::apply(World& world, std::string_view owner) {
    // Commands may queue more commands (a closure using Commands on the same queue): keep going
    // until the queue stays empty.
    while (!commands_.empty()) {
        auto batch = std::move(commands_);
        commands_.clear();
        for (auto& c : batch) {
            auto status = c->apply(world);
            if (!status.ok()) world.report_command_error(status.error(), owner);
        }
    }
}

}  // namespace kelva_engine
