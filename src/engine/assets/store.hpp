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

struct AssetId {
    uint32_t index = UINT32_MAX;
    bool operator==(const AssetId&) const = default;
    auto operator<=>(const AssetId&) const = default;
    bool valid() const { return index != UINT32_MAX; }
};

struct AssetIdHash {
    size_t operator()(const AssetId& id) const { return std::hash<uint32_t>()(id.index); }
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

// A strong handle: while one exists the asset is in use.
template <class T>
class Handle {
public:
    Handle() = default;
    AssetId id() const { return ref_ ? ref_->id : AssetId{}; }
    explicit operator bool() const { return ref_ != nullptr; }
    bool operator==(const Handle& o) const { return id() == o.id(); }

private:
    template <class>
    friend class Assets;
    explicit Handle(std::shared_ptr<detail::StrongRef> ref) : ref_(std::move(ref)) {}
    std::shared_ptr<detail::StrongRef> ref_;
};

template <class T>
class Assets {
public:
    Assets() : queue_(std::make_shared<detail::DropQueue>()) {}

    Handle<T> add(T value) {
        AssetId id{next_++};
        values_.emplace(id, std::move(value));
        events_.push_back({AssetEventKind::Added, id});
        return Handle<T>(std::make_shared<detail::StrongRef>(id, queue_));
    }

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
    uint32_t next_ = 0;
};

}  // namespace kelva_engine::assets
