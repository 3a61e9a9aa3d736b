#pragma once
// The developer console's state: the line buffer with its cursor and scroll,
// the queue of lines waiting to run, the word typed while closed, and the
// display preferences with their storage.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/import/cpf.hpp"

namespace kelva_console::editor {

inline constexpr std::size_t kMaxLines = 512;
inline constexpr std::size_t kMaxInputLength = 100;
inline constexpr std::size_t kMaxTypedLength = 127;
inline constexpr std::string_view kTitle = "SaltMere Console";

struct ConsoleLine {
    std::string text;
    bool report = false;
    bool operator==(const ConsoleLine&) const = default;
};

struct PendingLine {
    std::string text;
    bool typed = false;
    bool operator==(const PendingLine&) const = default;
};

// The record SALTMERE.CPF holds.
using ConsolePreferences = olvex::import::cpf::ConsolePreferences;

// Where the console's preference file and log go; the application supplies it.
class ConsoleStorage {
public:
    virtual ~ConsoleStorage() = default;
    virtual kelva_base::Result<std::optional<ConsolePreferences>> load() = 0;
    virtual kelva_base::Status save(const ConsolePreferences& preferences) = 0;
    virtual kelva_base::Status write_log(std::string_view text) = 0;
};

// The keys the editor knows by name; every other key only contributes its text.
enum class ConsoleKey : std::uint8_t {
    Other,
    Backspace,
    Enter,
    NumpadEnter,
    Tab,
    Delete,
    Home,
    End,
    PageDown,
    PageUp,
    ArrowDown,
    ArrowUp,
    ArrowLeft,
    ArrowRight,
    Escape,
    F12,
};

class Console {
public:
    Console();
    Console(Console&&) = default;
    Console& operator=(Console&&) = default;

    ConsolePreferences preferences;
    std::optional<std::string> preference_error;
    bool open = false;
    std::vector<ConsoleLine> lines;
    std::size_t selected = 1;
    std::size_t cursor = 0;
    std::size_t top = 0;
    std::size_t page_lines = 40;
    std::deque<PendingLine> pending;
    std::string typed_buffer;
    std::size_t history = 1;
    std::unique_ptr<ConsoleStorage> storage;
    std::optional<std::array<std::uint8_t, 16>> world_palette;
    std::uint32_t blink_last = 0;
    std::uint32_t blink_ticks = 0;
    bool blink_on = false;
    bool escape_closed = false;
    bool dirty = false;
    bool enabled = true;
    bool blocked = false;
    bool key_latched = false;

    void push_line(ConsoleLine line);
    void echo_input(std::string_view text);
    void append_output(const std::vector<std::string>& output);
    void clear_lines();
    void advance_blink(std::uint32_t now);

    // One key press while open.
    void handle_key(ConsoleKey key, std::string_view text);
    // One key press while closed: gathers the typed word.
    void handle_typed_key(ConsoleKey key, std::string_view text);

private:
    void scroll();
    void recall();
    bool selected_is_input() const;
};

}  // namespace kelva_console::editor
