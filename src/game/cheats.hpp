#pragma once
// The game's cheat slots, what each cheat word does here, and the snapshot
// that session documents carry.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "formats/import/cht.hpp"

namespace kelva_base::json {
class Value;
}

namespace kelva_game::cheats {

struct CheatSlot {
    std::optional<std::string> name;
    std::uint32_t value = 0;
    bool operator==(const CheatSlot&) const = default;
};

// An ordered list of cheat slots, as decoded from the game's cheat file.
class CheatFile {
public:
    CheatFile() = default;
    explicit CheatFile(std::vector<CheatSlot> slots) : slots_(std::move(slots)) {}
    static CheatFile from_cht(std::span<const olvex::import::cht::ChtSlot> slots);

    // The value of the first slot named exactly `name`; unnamed slots never match.
    std::optional<std::uint32_t> get(std::string_view name) const;
    // Fails with "unknown cheat {name}" when no slot matches, changing nothing.
    kelva_base::Status set(std::string_view name, std::uint32_t value);
    // A copy in which slot i takes values[i].
    kelva_base::Result<CheatFile> with_values(std::span<const std::uint32_t> values) const;

    const std::vector<CheatSlot>& slots() const { return slots_; }
    std::vector<std::uint32_t> values() const;
    // True when both have as many slots, with equal names position by position.
    bool same_layout(const CheatFile& other) const;

    bool operator==(const CheatFile&) const = default;

private:
    CheatSlot* find(std::string_view name);
    std::vector<CheatSlot> slots_;
};

// The empty cheat file: 256 zero bytes decoded.
CheatFile empty_cheat_file();
// Decodes the game's 256-byte cheat file.
kelva_base::Result<CheatFile> decode_cheat_file(std::span<const std::uint8_t> bytes);
// The 256-byte file image; fails unless the list holds exactly 64 slots.
kelva_base::Result<std::vector<std::uint8_t>> encode_cheat_file(const CheatFile& file);

enum class CheatEffect : std::uint8_t {
    List = 0,
    Save,
    PlayerDistance,
    TorchRetention,
    ActorUpdateSkip,
    MagicCarpet,
    DamageSuppression,
    GroundBypass,
    PlayerCollisionSkip,
    RecognizedOnly,
    TaskSystem,
    AnimationSystem,
    Unsupported,
};

std::string_view cheat_effect_text(CheatEffect effect);
// Exact, case-sensitive match of the game's cheat words.
CheatEffect classify_cheat_word(std::string_view word);

// The cheat part of a session document.
struct CheatSnapshot {
    std::uint32_t version = 1;
    std::vector<std::optional<std::string>> names;
    std::vector<std::uint32_t> values;
    bool operator==(const CheatSnapshot&) const = default;
};

// Writes a cheat list back where it came from (the game's cheat file).
class CheatFileSaver {
public:
    virtual ~CheatFileSaver() = default;
    virtual kelva_base::Status save(const CheatFile& file) = 0;
};

// What the control server reports about the cheats.
struct CheatInspection {
    struct Entry {
        std::string name;
        std::uint32_t value = 0;
        CheatEffect effect = CheatEffect::Unsupported;
        bool operator==(const Entry&) const = default;
    };
    bool ready = false;
    std::string error;           // when not ready
    std::vector<Entry> entries;  // named slots in slot order, when ready
};

// {"ready":false,"error":...} or {"ready":true,"entries":[{"name","value","effect"}...]}.
kelva_base::json::Value inspection_json(const CheatInspection& inspection);
// {"version":1,"names":[...],"values":[...]} in that key order.
kelva_base::json::Value snapshot_json(const CheatSnapshot& snapshot);
kelva_base::Result<CheatSnapshot> parse_snapshot_json(const kelva_base::json::Value& value);

inline constexpr std::string_view kUninitialized = "cheat storage is not initialized";

class Cheats {
public:
    Cheats() = default;
    static Cheats ready(CheatFile file, std::shared_ptr<CheatFileSaver> saver = nullptr);
    static Cheats unavailable(std::string message, std::shared_ptr<CheatFileSaver> saver = nullptr);

    kelva_base::Result<CheatFile> storage() const;
    const CheatFile* file() const { return std::get_if<CheatFile>(&storage_); }
    // Replaces the slots and makes the storage ready; the saver stays.
    void install(CheatFile file) { storage_ = std::move(file); }
    void set_saver(std::shared_ptr<CheatFileSaver> saver) { saver_ = std::move(saver); }
    bool has_saver() const { return saver_ != nullptr; }

    kelva_base::Result<bool> task_active() const;
    kelva_base::Result<bool> magiccarpet_active() const;
    kelva_base::Result<bool> yeahbaby_active() const;
    kelva_base::Result<bool> goldfinger_active() const;
    kelva_base::Result<bool> animation_on() const;
    kelva_base::Result<bool> animation_set() const;
    kelva_base::Result<bool> animation_clear() const;
    kelva_base::Result<bool> drevil_active() const;
    kelva_base::Result<bool> neversaydie_active() const;
    kelva_base::Result<bool> drno_active() const;
    kelva_base::Result<bool> moonraker_active() const;

    kelva_base::Result<CheatEffect> apply(std::string_view word, std::optional<std::uint32_t> value = std::nullopt);
    kelva_base::Result<CheatEffect> toggle_or_set(std::string_view word,
                                                  std::optional<std::uint32_t> value = std::nullopt);

    kelva_base::Result<CheatSnapshot> snapshot() const;
    kelva_base::Result<CheatFile> restored_slots(const CheatSnapshot& snapshot) const;
    kelva_base::Status check_replacement(const CheatFile& file) const;

    CheatInspection inspect() const;

private:
    kelva_base::Result<const CheatFile*> ready_file() const;
    kelva_base::Result<std::uint32_t> slot_value(std::string_view word) const;

    std::variant<std::string, CheatFile> storage_{std::string(kUninitialized)};
    std::shared_ptr<CheatFileSaver> saver_;
};

// The debug menu's pending import or export of the cheat file, and the outcome
// of the last one.
enum class CheatTransferRequest : std::uint8_t { Import, Export };

struct CheatTransfer {
    std::optional<CheatTransferRequest> request;
    std::optional<std::string> message;
};

}  // namespace kelva_game::cheats
