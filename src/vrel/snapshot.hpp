#pragma once
// The saved form of one actor's machine: self-contained (it carries copies of
// every program it refers to) and checked before it is trusted.
#include <cstdint>
#include <map>
#include <vector>

#include "vrel/instance.hpp"

namespace kelva_vrel {

inline constexpr std::uint32_t kSnapshotVersion = 2;

struct Snapshot {
    std::uint32_t version = kSnapshotVersion;
    std::uint32_t origin = 0;
    std::map<std::uint32_t, Program> programs;
    State state;
    bool operator==(const Snapshot&) const = default;
};

kelva_base::Status validate_snapshot(const Snapshot& snapshot);

// One occupied slot as saved; `call` points into the snapshot it came from.
struct SavedTask {
    std::uint8_t slot = 0;
    const Call* call = nullptr;
    std::uint64_t token = 0;
    TaskSource source;
};
kelva_base::Result<std::vector<SavedTask>> saved_tasks(const Snapshot& snapshot);

using LivePrograms = std::map<std::uint32_t, SharedProgram>;
using TokenBindings = std::map<std::uint64_t, std::uint64_t>;

kelva_base::Result<Snapshot> capture_vm(const ProgramInstance& instance, const LivePrograms& live);
// All or nothing: no instance unless every check passes.
kelva_base::Result<ProgramInstance> restore_vm(std::uint32_t origin, Snapshot snapshot, const LivePrograms& live,
                                               const TokenBindings& bindings, std::string name);

}  // namespace kelva_vrel
