#include "engine/ecs/entity.hpp"

namespace kelva_engine {

std::string Entity::to_string() const {
    if (*this == PLACEHOLDER) return "PLACEHOLDER";
    return std::to_string(index_) + "v" + std::to_string(generation_);
}

}  // namespace kelva_engine
