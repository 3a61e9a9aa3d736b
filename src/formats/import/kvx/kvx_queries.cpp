#include "formats/import/kvx/kvx_queries.hpp"

#include <algorithm>
#include <unordered_map>

namespace olvex::import::kvx {

std::uint16_t grid_cell_key(std::int32_t x, std::int32_t z) {
    const auto cx = static_cast<std::uint32_t>(x >> 9) & 0x7Fu;
    const auto cz = static_cast<std::uint32_t>(z >> 9) & 0x7Fu;
    return static_cast<std::uint16_t>(cx | (cz << 7));
}

std::vector<const MpslRecord*> lights_for_world(const KvxMap& map, std::uint32_t world_id) {
    std::unordered_map<std::uint16_t, std::size_t> order;
    auto order_of = [&](std::uint16_t key) {
        auto [it, inserted] = order.try_emplace(key, order.size());
        return it->second;
    };
    for (const KvxSection& s : map.sections) {
        if (const auto* records = s.records_as<MpsoRecord>()) {
            for (const MpsoRecord& r : *records) order_of(grid_cell_key(r.pos_x, static_cast<std::int32_t>(r.pos_z)));
        }
    }
    struct Selected {
        std::size_t cell_order;
        std::size_t n;
        const MpslRecord* record;
    };
    std::vector<Selected> selected;
    for (const KvxSection& s : map.sections) {
        if (s.kind != SectionKind::Mpsl) continue;
        for (const MpslRecord& r : *s.records_as<MpslRecord>()) {
            if (r.active != 1 || r.world_id != world_id) continue;
            const std::size_t n = selected.size();
            selected.push_back({order_of(grid_cell_key(r.engine_position[0], r.engine_position[2])), n, &r});
        }
    }
    std::sort(selected.begin(), selected.end(), [](const Selected& a, const Selected& b) {
        if (a.cell_order != b.cell_order) return a.cell_order < b.cell_order;
        return a.n > b.n;
    });
    std::vector<const MpslRecord*> out;
    out.reserve(selected.size());
    for (const Selected& s : selected) out.push_back(s.record);
    return out;
}

const FlatAttribute* find_flat_attribute(const KvxMap& map, std::uint16_t key) {
    const std::uint16_t archive = key >> 7;
    const std::uint8_t image = key & 0x7F;
    for (const KvxSection& s : map.sections) {
        if (s.kind != SectionKind::Flat) continue;
        for (const FlatAttribute& e : *s.records_as<FlatAttribute>()) {
            if (e.archive_id == archive && e.image_id == image) return &e;
        }
    }
    return nullptr;
}

}  // namespace olvex::import::kvx
