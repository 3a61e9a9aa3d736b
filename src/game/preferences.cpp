#include "game/preferences.hpp"

#include <limits>

#include "base/json.hpp"
#include "game/local_files.hpp"

namespace kelva_game::preferences {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;
namespace json = kelva_base::json;

std::string_view preference_kind_name(PreferenceKind kind) {
    switch (kind) {
        case PreferenceKind::Menu: return "menu";
        case PreferenceKind::Hud: return "hud";
        case PreferenceKind::Logbook: return "logbook";
    }
    return "menu";
}

std::string menu_preferences_json(const MenuPreferences& preferences) {
    json::Writer w(json::Writer::Style::Pretty);
    w.begin_object();
    w.key("values");
    w.begin_object();
    for (const auto& [key, value] : preferences.values) {  // std::map: ascending numbers
        w.key(std::to_string(key));
        w.i64(value);
    }
    w.end_object();
    w.key("bindings");
    w.begin_array();
    for (auto code : preferences.bindings) w.u64(code);
    w.end_array();
    w.end_object();
    return w.take();
}

namespace {

std::optional<std::int64_t> integer_of(const json::Value& value) {
    if (!value.is_number()) return std::nullopt;
    const auto& n = value.as_number();
    if (n.kind == json::Number::Kind::I64) return n.i;
    if (n.kind == json::Number::Kind::U64 && n.u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::int64_t(n.u);
    return std::nullopt;
}

bool parse_i32(std::string_view text, std::int32_t& out) {
    if (text.empty() || text.size() > 11) return false;
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = std::int32_t(value);
    return true;
}

}  // namespace

Result<MenuPreferences> parse_menu_preferences_json(std::string_view text) {
    auto parsed = json::parse_ordered(text);
    if (!parsed) return parsed.error().to_error();
    const json::Value& root = parsed.value();
    if (!root.is_object()) return Error("menu preferences must be a JSON object");
    MenuPreferences out;
    const json::Value* values = root.find("values");
    if (!values) return Error("missing field `values`");
    if (!values->is_object()) return Error("`values` must be an object");
    for (const auto& [key, value] : values->as_object()) {
        std::int32_t action = 0;
        if (!parse_i32(key, action)) return Error("invalid action number \"" + key + "\"");
        const auto number = integer_of(value);
        if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
            *number > std::numeric_limits<std::int32_t>::max())
            return Error("action " + key + " needs a 32-bit integer value");
        out.values[action] = std::int32_t(*number);
    }
    const json::Value* bindings = root.find("bindings");
    if (!bindings) return Error("missing field `bindings`");
    if (!bindings->is_array() || bindings->as_array().size() != out.bindings.size())
        return Error("`bindings` must be an array of 15 numbers");
    for (std::size_t i = 0; i < out.bindings.size(); ++i) {
        const auto number = integer_of(bindings->as_array()[i]);
        if (!number || *number < 0 || *number > 255) return Error("`bindings` must hold numbers 0 to 255");
        out.bindings[i] = std::uint8_t(*number);
    }
    return out;
}

std::filesystem::path FolderPreferenceStore::path_of(PreferenceKind kind) const {
    return root_ / (std::string(preference_kind_name(kind)) + ".json");
}

Result<std::optional<std::string>> FolderPreferenceStore::read(PreferenceKind kind) {
    KELVA_TRY_ASSIGN(auto bytes, local_files::read_file(path_of(kind)));
    if (!bytes) return std::optional<std::string>();
    std::string text(bytes->begin(), bytes->end());
    if (!local_files::valid_utf8(text)) return Error("stream did not contain valid UTF-8").context("reading " + path_of(kind).string());
    return std::optional<std::string>(std::move(text));
}

Status FolderPreferenceStore::write(PreferenceKind kind, std::string_view bytes) {
    if (install_root_) {
        auto outside = local_files::check_outside_install(*install_root_, root_);
        if (!outside) return std::move(outside).error().context("writing " + path_of(kind).string());
    }
    return local_files::write_file_atomic(
        path_of(kind), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::optional<std::string>> Preferences::read_hud() const {
    if (!store_) return Error(std::string(kStoreUnavailable));
    return store_->read(PreferenceKind::Hud);
}

Status Preferences::write_hud(std::string_view bytes) const {
    if (!store_) return Error(std::string(kStoreUnavailable));
    return store_->write(PreferenceKind::Hud, bytes);
}

Preferences Preferences::none_saved(std::shared_ptr<PreferenceStore> store) {
    Preferences p;
    p.state_ = MenuState::NoneSaved;
    p.message_.clear();
    p.store_ = std::move(store);
    return p;
}

Preferences Preferences::saved(MenuPreferences record, std::shared_ptr<PreferenceStore> store) {
    Preferences p = none_saved(std::move(store));
    p.state_ = MenuState::Saved;
    p.record_ = std::move(record);
    return p;
}

Preferences Preferences::unavailable(std::string message, std::shared_ptr<PreferenceStore> store) {
    Preferences p;
    p.message_ = std::move(message);
    p.store_ = std::move(store);
    return p;
}

Status Preferences::save_menu(const MenuPreferences& record) {
    if (state_ == MenuState::Unavailable) return Error(message_);
    KELVA_TRY(kelva_assets::preferences::parse_menu_preferences(record));
    if (!store_) return Error(std::string(kStoreUnavailable));
    KELVA_TRY(store_->write(PreferenceKind::Menu, menu_preferences_json(record)));
    state_ = MenuState::Saved;
    record_ = record;
    return {};
}

Preferences load_menu_preferences(std::shared_ptr<PreferenceStore> store) {
    auto fail = [&](const Error& error) {
        return Preferences::unavailable("local menu preferences: " + error.chained(), store);
    };
    if (!store) return Preferences();
    auto text = store->read(PreferenceKind::Menu);
    if (!text) return fail(text.error());
    if (!text.value()) return Preferences::none_saved(store);
    auto record = parse_menu_preferences_json(*text.value());
    if (!record) return fail(record.error());
    if (auto valid = kelva_assets::preferences::parse_menu_preferences(record.value()); !valid) return fail(valid.error());
    return Preferences::saved(std::move(record).value(), store);
}

}  // namespace kelva_game::preferences
