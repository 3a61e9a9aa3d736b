#include "engine/assets/server.hpp"

#include <fmt/format.h>

#include "base/files.hpp"

namespace kelva_engine::assets {

namespace {

// Documents are read whole; past this a file is refused rather than read.
constexpr std::size_t max_asset_bytes = std::size_t(1) << 30;

std::string entry_key(TypeIndex type, const AssetPath& path) { return fmt::format("{}|{}", type, path.display()); }

std::string_view extension_of(const AssetPath& path) {
    const auto slash = path.path.rfind('/');
    const auto name = std::string_view(path.path).substr(slash == std::string::npos ? 0 : slash + 1);
    const auto dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

std::shared_ptr<detail::StrongRef> AssetServer::issue(TypeIndex type, const AssetPath& path, Entry*& entry) const {
    const std::string key = entry_key(type, path);
    auto it = inner_->entries.find(key);
    if (it != inner_->entries.end()) {
        if (auto alive = it->second.ref.lock()) {
            entry = nullptr;
            return alive;
        }
        inner_->entries.erase(it);
    }
    auto slots = inner_->types.find(type);
    // A type nobody registered still gets a handle, from slots of its own; its load fails.
    std::shared_ptr<detail::DropQueue> queue =
        slots != inner_->types.end() ? slots->second : std::make_shared<detail::DropQueue>();
    auto ref = std::make_shared<detail::StrongRef>(queue->allocate(), queue);
    Entry& e = inner_->entries[key];
    e.type = type;
    e.id = ref->id;
    e.path = path;
    e.ref = ref;
    entry = &e;
    return ref;
}

std::shared_ptr<detail::StrongRef> AssetServer::start(TypeIndex type, const AssetPath& path) const {
    std::lock_guard lock(inner_->mutex);
    Entry* entry = nullptr;
    auto ref = issue(type, path, entry);
    if (entry) begin(*entry);
    return ref;
}

std::shared_ptr<detail::StrongRef> AssetServer::start_failed(TypeIndex type, const AssetPath& path,
                                                             const kelva_base::Error& error) const {
    std::lock_guard lock(inner_->mutex);
    Entry* entry = nullptr;
    auto ref = issue(type, path, entry);
    if (entry) {
        // An unparsed text is shown as it was given.
        const std::string shown = path.source.empty() ? path.path : path.display();
        entry->status = {LoadState::Failed, fmt::format("failed to load {}: {}", shown, error.chained())};
        entry->failed_now = entry->status.failure;
    }
    return ref;
}

void AssetServer::begin(Entry& entry) const {
    auto fail = [&](std::string text) {
        entry.task.reset();
        entry.status = {LoadState::Failed, text};
        entry.failed_now = std::move(text);
    };
    if (inner_->types.find(entry.type) == inner_->types.end())
        return fail(fmt::format("failed to load {}: its asset type is not registered", entry.path.display()));
    const std::string_view extension = extension_of(entry.path);
    const Loader* loader = nullptr;
    for (const Loader& l : inner_->loaders) {
        if (l.asset_type != entry.type) continue;
        for (const std::string& e : l.extensions) {
            if (e == extension) loader = &l;
        }
    }
    if (!loader)
        return fail(fmt::format("failed to load {}: no loader for the extension {:?}", entry.path.display(), extension));
    // A path the data built is confined to its root before the file is touched.
    auto file = resolve(inner_->sources, entry.path);
    if (!file.ok())
        return fail(fmt::format("failed to load {}: {}", entry.path.display(), file.error().chained()));
    entry.loader = loader->type_name;
    entry.status = {LoadState::Loading, {}};
    entry.failed_now.reset();
    entry.task = io_task_pool().spawn(
        [file = *file, path = entry.path, load = loader->load,
         name = loader->type_name](const CancelToken&) -> kelva_base::Result<std::shared_ptr<void>> {
            auto bytes = kelva_base::read_file_if_exists(file, max_asset_bytes);
            if (!bytes.ok()) return bytes.error();
            if (!bytes->has_value()) return kelva_base::Error("file not found");
            return load(**bytes, path);
        });
}

bool AssetServer::reload(const AssetPath& path) const {
    std::lock_guard lock(inner_->mutex);
    bool any = false;
    for (auto& [key, entry] : inner_->entries) {
        if (entry.path != path || entry.ref.expired()) continue;
        begin(entry);
        any = true;
    }
    return any;
}

std::optional<LoadStatus> AssetServer::state_of(TypeIndex type, AssetId id) const {
    std::lock_guard lock(inner_->mutex);
    for (auto& [key, entry] : inner_->entries) {
        if (entry.type == type && entry.id == id) return entry.status;
    }
    return std::nullopt;
}

std::vector<AssetServer::Finished> AssetServer::take_finished(TypeIndex type) const {
    std::lock_guard lock(inner_->mutex);
    std::vector<Finished> out;
    for (auto it = inner_->entries.begin(); it != inner_->entries.end();) {
        Entry& entry = it->second;
        if (entry.type != type) {
            ++it;
            continue;
        }
        // The last handle is gone: the load is dropped with it.
        if (entry.ref.expired()) {
            it = inner_->entries.erase(it);
            continue;
        }
        if (entry.failed_now) {
            out.push_back({entry.id, entry.path, nullptr, std::move(*entry.failed_now)});
            entry.failed_now.reset();
        } else if (entry.task) {
            if (auto done = entry.task->poll()) {
                entry.task.reset();
                if (done->ok()) {
                    entry.status = {LoadState::Loaded, {}};
                    out.push_back({entry.id, entry.path, std::move(**done), {}});
                } else {
                    entry.status = {LoadState::Failed, fmt::format("failed to load {} with {}: {}", entry.path.display(),
                                                                   entry.loader, done->error().chained())};
                    out.push_back({entry.id, entry.path, nullptr, entry.status.failure});
                }
            }
        }
        ++it;
    }
    return out;
}

}  // namespace kelva_engine::assets
