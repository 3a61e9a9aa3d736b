#include "game/preferences.hpp"

#include "base/json.hpp"
#include "base/json_record.hpp"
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

Result<MenuPreferences> parse_menu_preferences_json(std::string_view text) {
    auto record = json::read_document<MenuPreferences>(text);
    if (!record) return record.error().to_error();
    return std::move(record).value();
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
