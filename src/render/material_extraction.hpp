#pragma once
// Copying a material kind's changed materials into the render world, once a frame, and
// preparing the copies there (a copy whose resources are not on the GPU yet waits).
#include "engine/assets/store.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelva_render {

using kelva_engine::assets::AssetEvent;
using kelva_engine::assets::AssetEventKind;
using kelva_engine::assets::AssetId;
using kelva_engine::assets::AssetIdHash;

template <class M>
struct ExtractedMaterials {
    std::vector<std::pair<AssetId, M>> copies;
    std::vector<AssetId> added;
    std::vector<AssetId> modified;
    std::vector<AssetId> removed;
};

// Reads the kind's events since the last extraction, in order, and copies each material that
// was added or modified (once, however many events it had) and is still in the store.
template <class M>
ExtractedMaterials<M> extract_materials(std::span<const AssetEvent> events, const kelva_engine::assets::Assets<M>& store) {
    std::vector<AssetId> to_copy;  // first-mark order
    std::unordered_set<AssetId, AssetIdHash> copy_marks, modified_marks, removed_marks;
    ExtractedMaterials<M> out;
    auto mark = [](std::unordered_set<AssetId, AssetIdHash>& set, std::vector<AssetId>* order, AssetId id) {
        if (set.insert(id).second && order) order->push_back(id);
    };
    std::vector<AssetId> modified_order, removed_order;
    for (const AssetEvent& e : events) {
        switch (e.kind) {
        case AssetEventKind::Added: mark(copy_marks, &to_copy, e.id); break;
        case AssetEventKind::Modified:
            mark(copy_marks, &to_copy, e.id);
            mark(modified_marks, &modified_order, e.id);
            break;
        case AssetEventKind::Unused:
            copy_marks.erase(e.id);
            modified_marks.erase(e.id);
            mark(removed_marks, &removed_order, e.id);
            break;
        case AssetEventKind::Removed:
        case AssetEventKind::LoadedWithDependencies: break;
        }
    }
    for (AssetId id : to_copy) {
        if (!copy_marks.count(id)) continue;
        if (const M* m = store.get(id)) {  // gone from the store: skipped without a report
            out.copies.emplace_back(id, *m);
            out.added.push_back(id);
        }
    }
    for (AssetId id : modified_order)
        if (modified_marks.count(id)) out.modified.push_back(id);
    for (AssetId id : removed_order)
        if (removed_marks.count(id)) out.removed.push_back(id);
    return out;
}

// The render world's prepared copies of one kind.
template <class M, class P>
class RenderMaterials {
public:
    // The last batch of the store's changes taken.
    uint64_t seen_changes = 0;

    // `prepare` turns a copy into its prepared form, or gives nullopt to be tried next frame.
    template <class Prepare>
    void apply(ExtractedMaterials<M> batch, Prepare&& prepare) {
        for (AssetId id : batch.removed) {
            prepared_.erase(id);
            std::erase_if(pending_, [&](auto& p) { return p.first == id; });
        }
        for (auto& [id, copy] : batch.copies) {
            const AssetId changed = id;  // clang 14 cannot capture a structured binding
            std::erase_if(pending_, [&](auto& p) { return p.first == changed; });
            pending_.emplace_back(id, std::move(copy));
        }
        std::vector<std::pair<AssetId, M>> waiting;
        for (auto& [id, copy] : pending_) {
            std::optional<P> p = prepare(copy);
            if (p)
                prepared_.insert_or_assign(id, std::move(*p));
            else
                waiting.emplace_back(id, std::move(copy));
        }
        pending_ = std::move(waiting);
    }

    const P* get(AssetId id) const {
        auto it = prepared_.find(id);
        return it == prepared_.end() ? nullptr : &it->second;
    }
    size_t prepared_count() const { return prepared_.size(); }
    size_t pending_count() const { return pending_.size(); }

private:
    std::unordered_map<AssetId, P, AssetIdHash> prepared_;
    std::vector<std::pair<AssetId, M>> pending_;
};

}  // namespace kelva_render
