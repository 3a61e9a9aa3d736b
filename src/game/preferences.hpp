#pragma once
// The player's own settings that outlive a run: the book menu's preferences
// and the HUD document, kept in small JSON documents in the local-state root.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/preferences/menu_preferences.hpp"
#include "base/error.hpp"

namespace kelva_game::preferences {

enum class PreferenceKind : std::uint8_t { Menu = 0, Hud = 1, Logbook = 2 };

std::string_view preference_kind_name(PreferenceKind kind);

using kelva_assets::preferences::MenuPreferences;

// The menu document: pretty JSON, two-space indentation, no final line feed.
std::string menu_preferences_json(const MenuPreferences& preferences);
// Reads a menu document (not validated here).
kelva_base::Result<MenuPreferences> parse_menu_preferences_json(std::string_view text);

// One document per kind.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual kelva_base::Result<std::optional<std::string>> read(PreferenceKind kind) = 0;
    virtual kelva_base::Status write(PreferenceKind kind, std::string_view bytes) = 0;
};

// The store over a local-state root: "{name}.json" per kind, written atomically.
class FolderPreferenceStore : public PreferenceStore {
public:
    explicit FolderPreferenceStore(std::filesystem::path root) : root_(std::move(root)) {}
    kelva_base::Result<std::optional<std::string>> read(PreferenceKind kind) override;
    kelva_base::Status write(PreferenceKind kind, std::string_view bytes) override;
    std::filesystem::path path_of(PreferenceKind kind) const;
    // Once the install is known, every write first checks that the folder lies outside it:
    // the game's files are never written.
    void set_install_root(std::filesystem::path install_root) { install_root_ = std::move(install_root); }

private:
    std::filesystem::path root_;
    std::optional<std::filesystem::path> install_root_;
};

inline constexpr std::string_view kStoreUnavailable = "local preference store unavailable";

class Preferences {
public:
    // What is known of the menu preferences: no file yet, a saved record, or why neither.
    enum class MenuState : std::uint8_t { NoneSaved, Saved, Unavailable };

    Preferences() = default;
    static Preferences none_saved(std::shared_ptr<PreferenceStore> store);
    static Preferences saved(MenuPreferences record, std::shared_ptr<PreferenceStore> store);
    static Preferences unavailable(std::string message, std::shared_ptr<PreferenceStore> store);

    MenuState menu_state() const { return state_; }
    const MenuPreferences* saved_menu() const { return state_ == MenuState::Saved ? &record_ : nullptr; }
    // The reason, while the state is unavailable.
    const std::string& unavailable_message() const { return message_; }
    bool has_store() const { return store_ != nullptr; }

    kelva_base::Result<std::optional<std::string>> read_hud() const;
    kelva_base::Status write_hud(std::string_view bytes) const;
    kelva_base::Status save_menu(const MenuPreferences& record);

private:
    MenuState state_ = MenuState::Unavailable;
    MenuPreferences record_;
    std::string message_{kStoreUnavailable};
    std::shared_ptr<PreferenceStore> store_;
};

// The resource at start-up: the menu document read through the store.
Preferences load_menu_preferences(std::shared_ptr<PreferenceStore> store);

}  // namespace kelva_game::preferences
