#pragma once
// Loading assets from files: a loader per extension turns a file's bytes into a
// value on the I/O task pool; each frame the finished loads move into their
// store. One load per path: asking again while a handle lives gives that handle.
//
//   Handle<Scripts> h = server.load<Scripts>("cache://W.scripts");
//   ... frames later: assets.get(h.id()), or server.load_state(h) for Failed and its text.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "engine/assets/sources.hpp"
#include "engine/assets/store.hpp"
#include "engine/ecs/type_info.hpp"
#include "engine/tasks/task_pool.hpp"

namespace kelva_engine::assets {

enum class LoadState : uint8_t { NotLoaded, Loading, Loaded, Failed };

struct LoadStatus {
    LoadState state = LoadState::NotLoaded;
    std::string failure;  // Failed: the path, the loader and the error chain
    bool operator==(const LoadStatus&) const = default;
};

// Raised for every load of a T that failed.
template <class T>
struct AssetLoadFailed {
    AssetId id;
    AssetPath path;
    std::string error;
};

class AssetServer {
public:
    using LoadFn = std::function<kelva_base::Result<std::shared_ptr<void>>(std::string_view bytes, const AssetPath&)>;

    AssetServer() : inner_(std::make_shared<Inner>()) {}

    void set_sources(AssetSources sources) const {
        std::lock_guard lock(inner_->mutex);
        inner_->sources = std::move(sources);
    }

    // The store's slots, so handles can be issued before the value exists.
    template <class T>
    void register_type(std::shared_ptr<detail::DropQueue> slots) const {
        std::lock_guard lock(inner_->mutex);
        inner_->types[type_index<T>()] = std::move(slots);
    }

    // `load` reads one file's bytes into a T; `type_name` names the loader in failures.
    template <class T, class F>
    void register_loader(std::string type_name, std::vector<std::string> extensions, F load) const {
        Loader loader{std::move(type_name), type_index<T>(), std::move(extensions),
                      [load = std::move(load)](std::string_view bytes,
                                               const AssetPath& path) -> kelva_base::Result<std::shared_ptr<void>> {
                          KELVA_TRY_ASSIGN(T value, load(bytes, path));
                          return std::shared_ptr<void>(std::make_shared<T>(std::move(value)));
                      }};
        std::lock_guard lock(inner_->mutex);
        inner_->loaders.push_back(std::move(loader));
    }

    template <class T>
    Handle<T> load(const AssetPath& path) const {
        return Handle<T>(start(type_index<T>(), path));
    }
    // A text that does not parse as a path gives a handle whose load failed.
    template <class T>
    Handle<T> load(std::string_view text) const {
        auto path = parse_asset_path(text);
        if (!path.ok()) return Handle<T>(start_failed(type_index<T>(), AssetPath{"", std::string(text), ""}, path.error()));
        return load<T>(*path);
    }

    // Loads the file again under the same handle; false when nothing holds it.
    bool reload(const AssetPath& path) const;

    // Nothing for a fixed handle or one this server never issued.
    template <class T>
    std::optional<LoadStatus> load_state(const Handle<T>& handle) const {
        if (!handle) return std::nullopt;
        return state_of(type_index<T>(), handle.id());
    }

    // Moves finished loads of T into `store`; failures are handed to `failed`.
    // Answers how many values arrived.
    template <class T>
    std::size_t poll(Assets<T>& store, const std::function<void(AssetLoadFailed<T>)>& failed) const {
        std::size_t arrived = 0;
        for (Finished& f : take_finished(type_index<T>())) {
            if (f.value) {
                store.insert(f.id, std::move(*std::static_pointer_cast<T>(f.value)));
                ++arrived;
            } else {
                failed(AssetLoadFailed<T>{f.id, std::move(f.path), std::move(f.error)});
            }
        }
        return arrived;
    }

private:
    struct Loader {
        std::string type_name;
        TypeIndex asset_type;
        std::vector<std::string> extensions;
        LoadFn load;
    };
    struct Entry {
        TypeIndex type;
        AssetId id;
        AssetPath path;
        std::weak_ptr<detail::StrongRef> ref;
        LoadStatus status;
        std::optional<Task<std::shared_ptr<void>>> task;
        std::string loader;
        std::optional<std::string> failed_now;  // failed before any task started
    };
    struct Finished {
        AssetId id;
        AssetPath path;
        std::shared_ptr<void> value;  // null: failed
        std::string error;
    };
    struct Inner {
        std::mutex mutex;
        AssetSources sources;
        std::map<TypeIndex, std::shared_ptr<detail::DropQueue>> types;
        std::vector<Loader> loaders;
        std::map<std::string, Entry> entries;  // by display path and type
    };

    std::shared_ptr<detail::StrongRef> start(TypeIndex type, const AssetPath& path) const;
    std::shared_ptr<detail::StrongRef> start_failed(TypeIndex type, const AssetPath& path,
                                                    const kelva_base::Error& error) const;
    std::shared_ptr<detail::StrongRef> issue(TypeIndex type, const AssetPath& path, Entry*& entry) const;
    void begin(Entry& entry) const;
    std::optional<LoadStatus> state_of(TypeIndex type, AssetId id) const;
    std::vector<Finished> take_finished(TypeIndex type) const;

    std::shared_ptr<Inner> inner_;
};

}  // namespace kelva_engine::assets
