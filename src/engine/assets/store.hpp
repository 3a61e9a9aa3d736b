#pragma once
// Asset stores: values of one type addressed by id, kept alive by strong handles, with the
// change events (added, modified, removed, unused) that the renderer's extraction reads.
//
//   Assets<Image> images;
//   Handle<Image> h = images.add(Image{...});     // event Added
//   images.get_mut(h.id())->sampler = ...;         // event Modified
//   h = {};  images.track_drops();                 // last handle gone: Unused, then Removed
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelva_engine::assets {

// A slot and the generation of its current occupant: a reused slot never
// answers for the asset that held it before.
struct AssetId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool operator==(const AssetId&) const = default;
    auto operator<=>(const AssetId&) const = default;
    bool valid() const { return index != UINT32_MAX; }
};

struct AssetIdHash {
    size_t operator()(const AssetId& id) const { return std::hash<uint64_t>()((uint64_t(id.generation) << 32) | id.index); }
};

enum class AssetEventKind : uint8_t { Added, Modified, Removed, Unused, LoadedWithDependencies };

struct AssetEvent {
    AssetEventKind kind;
    AssetId id;
    bool operator==(const AssetEvent&) const = default;
};

namespace detail {
// Ids whose last strong handle was dropped; shared by a store and its handles.
struct DropQueue {
    std::mutex mutex;
    std::vector<AssetId> dropped;
    // Slots: the current generation of each, and the ones free for reuse.
    std::vector<uint32_t> generations;
    std::vector<uint32_t> free;
    AssetId allocate() {
        std::lock_guard lock(mutex);
        if (!free.empty()) {
            uint32_t index = free.back();
            free.pop_back();
            return AssetId{index, generations[index]};
        }
        generations.push_back(0);
        return AssetId{uint32_t(generations.size() - 1), 0};
    }
    void release(AssetId id) {
        std::lock_guard lock(mutex);
        if (id.index < generations.size() && generations[id.index] == id.generation) {
            ++generations[id.index];
            free.push_back(id.index);
        }
    }
};
struct StrongRef {
    StrongRef(AssetId id, std::shared_ptr<DropQueue> queue) : id(id), queue(std::move(queue)) {}
    StrongRef(const StrongRef&) = delete;
    StrongRef& operator=(const StrongRef&) = delete;
    AssetId id;
    std::shared_ptr<DropQueue> queue;
    ~StrongRef() {
        std::lock_guard lock(queue->mutex);
        queue->dropped.push_back(id);
    }
};
}  // namespace detail

// A fixed 128-bit identity chosen by code rather than issued by a store.
struct AssetUuid {
    uint64_t high = 0, low = 0;
    bool operator==(const AssetUuid&) const = default;
};

class AssetServer;

// A strong handle (a store slot; while one exists the asset is in use) or a
// fixed-identity handle. The default handle is the fixed identity zero, which
// names no asset.
template <class T>
class Handle {
public:
    Handle() = default;
    static Handle fixed(AssetUuid uuid) {
        Handle h;
        h.uuid_ = uuid;
        return h;
    }
    AssetId id() const { return ref_ ? ref_->id : AssetId{}; }
    // The fixed identity, or nothing for a slot handle.
    std::optional<AssetUuid> uuid() const { return ref_ ? std::nullopt : std::optional<AssetUuid>(uuid_); }
    explicit operator bool() const { return ref_ != nullptr; }
    // Slot handles are equal by slot and generation, fixed ones by identity; never across kinds.
    bool operator==(const Handle& o) const {
        if (bool(ref_) != bool(o.ref_)) return false;
        return ref_ ? id() == o.id() : uuid_ == o.uuid_;
    }

private:
    template <class>
    friend class Assets;
    friend class AssetServer;
    AssetUuid uuid_;
    explicit Handle(std::shared_ptr<detail::StrongRef> ref) : ref_(std::move(ref)) {}
    std::shared_ptr<detail::StrongRef> ref_;
};

template <class T>
class Assets {
public:
    Assets() : queue_(std::make_shared<detail::DropQueue>()) {}

    Handle<T> add(T value) {
        AssetId id = queue_->allocate();
        values_.emplace(id, std::move(value));
        events_.push_back({AssetEventKind::Added, id});
        return Handle<T>(std::make_shared<detail::StrongRef>(id, queue_));
    }

    // Puts a value under an id issued for a load: Added the first time, Modified after.
    void insert(AssetId id, T value) {
        auto [it, fresh] = values_.insert_or_assign(id, std::move(value));
        events_.push_back({fresh ? AssetEventKind::Added : AssetEventKind::Modified, id});
    }

    // The slots this store issues ids from; a loader hands out handles from them too.
    const std::shared_ptr<detail::DropQueue>& slots() const { return queue_; }

    const T* get(AssetId id) const {
        auto it = values_.find(id);
        return it == values_.end() ? nullptr : &it->second;
    }
    // Mutable access marks the asset modified, whether or not the caller changes it.
    T* get_mut(AssetId id) {
        auto it = values_.find(id);
        if (it == values_.end()) return nullptr;
        events_.push_back({AssetEventKind::Modified, id});
        return &it->second;
    }
    bool contains(AssetId id) const { return values_.count(id) != 0; }
    size_t size() const { return values_.size(); }

    // Takes the value out of the store (handles may still exist).
    std::optional<T> remove(AssetId id) {
        auto it = values_.find(id);
        if (it == values_.end()) return std::nullopt;
        T value = std::move(it->second);
        values_.erase(it);
        events_.push_back({AssetEventKind::Removed, id});
        return value;
    }

    // Ids of the values present, in ascending order.
    std::vector<AssetId> ids() const {
        std::vector<AssetId> out;
        for (auto& [id, v] : values_) out.push_back(id);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Turns dropped last handles into Unused events and takes those assets out of the store.
    void track_drops() {
        std::vector<AssetId> dropped;
        {
            std::lock_guard lock(queue_->mutex);
            dropped.swap(queue_->dropped);
        }
        for (AssetId id : dropped) {
            events_.push_back({AssetEventKind::Unused, id});
            remove(id);
            queue_->release(id);
        }
    }

    // The events since the last call, in order.
    std::vector<AssetEvent> take_events() { return std::exchange(events_, {}); }

    // True while events or dropped handles wait to be published.
    bool has_queued_changes() const {
        if (!events_.empty()) return true;
        std::lock_guard lock(queue_->mutex);
        return !queue_->dropped.empty();
    }

private:
    std::shared_ptr<detail::DropQueue> queue_;
    std::unordered_map<AssetId, T, AssetIdHash> values_;
    std::vector<AssetEvent> events_;
};

}  // namespace kelva_engine::assets
