#include "game/cheats.hpp"

#include <array>
#include <limits>

#include "base/json.hpp"
#include <utility>

namespace kelva_game::cheats {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
namespace cht = olvex::import::cht;

CheatFile CheatFile::from_cht(std::span<const cht::ChtSlot> slots) {
    std::vector<CheatSlot> out;
    out.reserve(slots.size());
    for (const auto& slot : slots) {
        CheatSlot s;
        if (slot.name) s.name = std::string(*slot.name);
        s.value = slot.value;
        out.push_back(std::move(s));
    }
    return CheatFile(std::move(out));
}

CheatSlot* CheatFile::find(std::string_view name) {
    for (auto& slot : slots_)
        if (slot.name && *slot.name == name) return &slot;
    return nullptr;
}

std::optional<std::uint32_t> CheatFile::get(std::string_view name) const {
    for (const auto& slot : slots_)
        if (slot.name && *slot.name == name) return slot.value;
    return std::nullopt;
}

Status CheatFile::set(std::string_view name, std::uint32_t value) {
    CheatSlot* slot = find(name);
    if (!slot) return Error("unknown cheat " + std::string(name));
    slot->value = value;
    return {};
}

Result<CheatFile> CheatFile::with_values(std::span<const std::uint32_t> values) const {
    if (values.size() != slots_.size()) return Error("cheat replacement slot count differs");
    CheatFile copy = *this;
    for (std::size_t i = 0; i < values.size(); ++i) copy.slots_[i].value = values[i];
    return copy;
}

std::vector<std::uint32_t> CheatFile::values() const {
    std::vector<std::uint32_t> out;
    out.reserve(slots_.size());
    for (const auto& slot : slots_) out.push_back(slot.value);
    return out;
}

bool CheatFile::same_layout(const CheatFile& other) const {
    if (slots_.size() != other.slots_.size()) return false;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name != other.slots_[i].name) return false;
    return true;
}

CheatFile empty_cheat_file() {
    const std::array<std::uint8_t, cht::kFileSize> zeros{};
    return CheatFile::from_cht(cht::decode_cht(zeros).value());
}

Result<CheatFile> decode_cheat_file(std::span<const std::uint8_t> bytes) {
    auto slots = cht::decode_cht(bytes);
    if (!slots) return slots.error().to_error();
    return CheatFile::from_cht(slots.value());
}

Result<std::vector<std::uint8_t>> encode_cheat_file(const CheatFile& file) {
    if (file.slots().size() != cht::kSlotCount)
        return Error("cheat file must hold " + std::to_string(cht::kSlotCount) + " slots, got " +
                     std::to_string(file.slots().size()));
    std::array<std::uint32_t, cht::kSlotCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = file.slots()[i].value;
    const auto bytes = cht::encode_cht(values);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string_view cheat_effect_text(CheatEffect effect) {
    switch (effect) {
        case CheatEffect::List: return "list";
        case CheatEffect::Save: return "save";
        case CheatEffect::PlayerDistance: return "player_distance";
        case CheatEffect::TorchRetention: return "torch_retention";
        case CheatEffect::ActorUpdateSkip: return "actor_update_skip";
        case CheatEffect::MagicCarpet: return "magic_carpet";
        case CheatEffect::DamageSuppression: return "damage_suppression";
        case CheatEffect::GroundBypass: return "ground_bypass";
        case CheatEffect::PlayerCollisionSkip: return "player_collision_skip";
        case CheatEffect::RecognizedOnly: return "recognized_only";
        case CheatEffect::TaskSystem: return "task_system";
        case CheatEffect::AnimationSystem: return "animation_system";
        case CheatEffect::Unsupported: return "unsupported";
    }
    return "unsupported";
}

CheatEffect classify_cheat_word(std::string_view word) {
    struct Row {
        std::string_view word;
        CheatEffect effect;
    };
    static constexpr Row rows[] = {
        {"oracle", CheatEffect::List},
        {"savecheats", CheatEffect::Save},
        {"neversaydie", CheatEffect::PlayerDistance},
        {"goldfinger", CheatEffect::TorchRetention},
        {"drno", CheatEffect::ActorUpdateSkip},
        {"magiccarpet", CheatEffect::MagicCarpet},
        {"drevil", CheatEffect::DamageSuppression},
        {"yeahbaby", CheatEffect::GroundBypass},
        {"moonraker", CheatEffect::PlayerCollisionSkip},
        {"oddjob", CheatEffect::RecognizedOnly},
        {"nodemarker", CheatEffect::RecognizedOnly},
        {"task", CheatEffect::TaskSystem},
        {"animation", CheatEffect::AnimationSystem},
    };
    for (const auto& row : rows)
        if (row.word == word) return row.effect;
    return CheatEffect::Unsupported;
}

Cheats Cheats::ready(CheatFile file, std::shared_ptr<CheatFileSaver> saver) {
    Cheats cheats;
    cheats.storage_ = std::move(file);
    cheats.saver_ = std::move(saver);
    return cheats;
}

Cheats Cheats::unavailable(std::string message, std::shared_ptr<CheatFileSaver> saver) {
    Cheats cheats;
    cheats.storage_ = std::move(message);
    cheats.saver_ = std::move(saver);
    return cheats;
}

Result<const CheatFile*> Cheats::ready_file() const {
    if (const auto* text = std::get_if<std::string>(&storage_)) return Error(*text);
    return &std::get<CheatFile>(storage_);
}

Result<CheatFile> Cheats::storage() const {
    KELVA_TRY_ASSIGN(const CheatFile* file, ready_file());
    return *file;
}

Result<std::uint32_t> Cheats::slot_value(std::string_view word) const {
    KELVA_TRY_ASSIGN(const CheatFile* file, ready_file());
    auto value = file->get(word);
    if (!value) return Error("missing " + std::string(word) + " state");
    return *value;
}

namespace {
template <class Test>
Result<bool> query(Result<std::uint32_t> value, Test test) {
    if (!value) return std::move(value).error();
    return test(*value);
}
bool equals_one(std::uint32_t v) { return v == 1; }
bool non_zero(std::uint32_t v) { return v != 0; }
bool is_zero(std::uint32_t v) { return v == 0; }
}  // namespace

Result<bool> Cheats::task_active() const { return query(slot_value("task"), equals_one); }
Result<bool> Cheats::magiccarpet_active() const { return query(slot_value("magiccarpet"), equals_one); }
Result<bool> Cheats::yeahbaby_active() const { return query(slot_value("yeahbaby"), non_zero); }
Result<bool> Cheats::goldfinger_active() const { return query(slot_value("goldfinger"), non_zero); }
Result<bool> Cheats::animation_on() const { return query(slot_value("animation"), equals_one); }
Result<bool> Cheats::animation_set() const { return query(slot_value("animation"), non_zero); }
Result<bool> Cheats::animation_clear() const { return query(slot_value("animation"), is_zero); }
Result<bool> Cheats::drevil_active() const { return query(slot_value("drevil"), non_zero); }
Result<bool> Cheats::neversaydie_active() const { return query(slot_value("neversaydie"), non_zero); }
Result<bool> Cheats::drno_active() const { return query(slot_value("drno"), non_zero); }
Result<bool> Cheats::moonraker_active() const { return query(slot_value("moonraker"), non_zero); }

Result<CheatEffect> Cheats::apply(std::string_view word, std::optional<std::uint32_t> value) {
    KELVA_TRY(ready_file());
    auto& file = std::get<CheatFile>(storage_);
    const auto current = file.get(word);
    if (!current) return Error("unknown cheat " + std::string(word));
    const CheatEffect effect = classify_cheat_word(word);
    if (!value) {
        if (effect == CheatEffect::Save) {
            CheatFile copy = file;
            KELVA_TRY(copy.set("savecheats", 0));
            if (!saver_) return Error(std::string(kUninitialized));
            KELVA_TRY(saver_->save(copy));
            KELVA_TRY(file.set("savecheats", 1));
            return effect;
        }
        if (effect == CheatEffect::List) return effect;
    }
    const std::uint32_t next = value ? *value : (*current == 0 ? 1u : 0u);
    KELVA_TRY(file.set(word, next));
    return effect;
}

Result<CheatEffect> Cheats::toggle_or_set(std::string_view word, std::optional<std::uint32_t> value) {
    const CheatEffect effect = classify_cheat_word(word);
    if (effect == CheatEffect::List || effect == CheatEffect::Save) return apply(word);
    KELVA_TRY_ASSIGN(const CheatFile* file, ready_file());
    const auto current = file->get(word);
    if (!current) return Error("unknown cheat " + std::string(word));
    return apply(word, value ? *value : 1u - (*current & 1u));
}

Result<CheatSnapshot> Cheats::snapshot() const {
    KELVA_TRY_ASSIGN(const CheatFile* file, ready_file());
    CheatSnapshot snap;
    snap.version = 1;
    for (const auto& slot : file->slots()) {
        snap.names.push_back(slot.name);
        snap.values.push_back(slot.value);
    }
    return snap;
}

Result<CheatFile> Cheats::restored_slots(const CheatSnapshot& snapshot) const {
    if (snapshot.version != 1) return Error("cheat snapshot version unsupported");
    KELVA_TRY_ASSIGN(const CheatFile* file, ready_file());
    const auto& slots = file->slots();
    if (snapshot.names.size() != slots.size()) return Error("cheat snapshot slot layout differs");
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (snapshot.names[i] != slots[i].name) return Error("cheat snapshot slot layout differs");
    return file->with_values(snapshot.values);
}

Status Cheats::check_replacement(const CheatFile& replacement) const {
    KELVA_TRY_ASSIGN(const CheatFile* file, ready_file());
    if (!file->same_layout(replacement)) return Error("cheat replacement slot layout differs");
    return {};
}

CheatInspection Cheats::inspect() const {
    CheatInspection out;
    if (const auto* text = std::get_if<std::string>(&storage_)) {
        out.error = *text;
        return out;
    }
    out.ready = true;
    for (const auto& slot : std::get<CheatFile>(storage_).slots()) {
        if (!slot.name) continue;
        out.entries.push_back({*slot.name, slot.value, classify_cheat_word(*slot.name)});
    }
    return out;
}

namespace json = kelva_base::json;

json::Value inspection_json(const CheatInspection& inspection) {
    json::Value out = json::Value::object();
    out.set("ready", inspection.ready);
    if (!inspection.ready) {
        out.set("error", inspection.error);
        return out;
    }
    json::Value entries = json::Value::array();
    for (const auto& entry : inspection.entries) {
        json::Value item = json::Value::object();
        item.set("name", entry.name);
        item.set("value", entry.value);
        item.set("effect", cheat_effect_text(entry.effect));
        entries.push(std::move(item));
    }
    out.set("entries", std::move(entries));
    return out;
}

json::Value snapshot_json(const CheatSnapshot& snapshot) {
    json::Value out = json::Value::object();
    out.set("version", snapshot.version);
    json::Value names = json::Value::array();
    for (const auto& name : snapshot.names) names.push(name ? json::Value(*name) : json::Value(nullptr));
    json::Value values = json::Value::array();
    for (auto value : snapshot.values) values.push(value);
    out.set("names", std::move(names));
    out.set("values", std::move(values));
    return out;
}

namespace {
std::optional<std::uint32_t> u32_of(const json::Value* value) {
    if (!value || !value->is_number()) return std::nullopt;
    const auto& n = value->as_number();
    if (n.kind != json::Number::Kind::U64 || n.u > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return std::uint32_t(n.u);
}
}  // namespace

Result<CheatSnapshot> parse_snapshot_json(const json::Value& value) {
    if (!value.is_object()) return Error("cheat snapshot must be an object");
    CheatSnapshot out;
    const auto version = u32_of(value.find("version"));
    if (!version) return Error("cheat snapshot: version must be an unsigned 32-bit number");
    out.version = *version;
    const json::Value* names = value.find("names");
    if (!names || !names->is_array()) return Error("cheat snapshot: names must be an array");
    for (const auto& name : names->as_array()) {
        if (name.is_null()) {
            out.names.emplace_back();
        } else if (name.is_string()) {
            out.names.emplace_back(name.as_string());
        } else {
            return Error("cheat snapshot: a name must be a string or null");
        }
    }
    const json::Value* values = value.find("values");
    if (!values || !values->is_array()) return Error("cheat snapshot: values must be an array");
    for (const auto& item : values->as_array()) {
        const auto number = u32_of(&item);
        if (!number) return Error("cheat snapshot: a value must be an unsigned 32-bit number");
        out.values.push_back(*number);
    }
    return out;
}

}  // namespace kelva_game::cheats
