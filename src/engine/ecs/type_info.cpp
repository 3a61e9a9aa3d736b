#include "engine/ecs/type_info.hpp"

#include <atomic>

namespace kelva_engine::detail {

TypeIndex next_type_index() {
    static std::atomic<TypeIndex> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kelva_engine::detail
