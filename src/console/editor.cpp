#include "console/editor.hpp"

#include <algorithm>

namespace kelva_console::editor {

Console::Console() {
    lines.push_back({std::string(kTitle), true});
    lines.push_back({"", false});
}

void Console::scroll() {
    const std::size_t rows = page_lines == 0 ? 1 : page_lines;
    if (selected < top) top = selected;
    if (selected >= top + rows) top = selected - rows + 1;
}

void Console::push_line(ConsoleLine line) {
    lines.push_back(std::move(line));
    if (lines.size() > kMaxLines) lines.erase(lines.begin());
    selected = lines.size() - 1;
    cursor = 0;
    history = lines.size() - 1;
    scroll();
}

void Console::echo_input(std::string_view text) {
    if (!lines.empty()) {
        const auto& last = lines.back();
        if (!last.report && (last.text.empty() || selected == lines.size() - 1)) lines.pop_back();
    }
    push_line({std::string(text), false});
}

void Console::append_output(const std::vector<std::string>& output) {
    for (const auto& text : output) push_line({text, true});
    push_line({"", false});
}

void Console::clear_lines() {
    lines.clear();
    selected = cursor = top = history = 0;
}

void Console::advance_blink(std::uint32_t now) {
    const auto delta = static_cast<std::int32_t>(now - blink_last);
    blink_last = now;
    std::int64_t sum = std::int64_t(blink_ticks) + delta;
    if (sum < 0) sum = 0;
    if (sum >= 18) {
        blink_ticks = std::uint32_t(sum % 18);
        blink_on = !blink_on;
    } else {
        blink_ticks = std::uint32_t(sum);
    }
}

bool Console::selected_is_input() const { return selected < lines.size() && !lines[selected].report; }

void Console::recall() {
    std::optional<std::size_t> found;
    for (std::size_t j = history; j-- > 0;) {
        if (j < lines.size() && !lines[j].report) {
            found = j;
            break;
        }
    }
    auto& line = lines[selected];
    if (found) {
        line.text = lines[*found].text;
        cursor = line.text.size();
        history = *found;
    } else {
        line.text.clear();
        cursor = 0;
        history = selected;
    }
}

void Console::handle_key(ConsoleKey key, std::string_view text) {
    dirty = true;
    if (lines.empty()) {
        // Nothing to edit or move over, but the panel must still close.
        if (key == ConsoleKey::Escape) escape_closed = true;
        if (key == ConsoleKey::Escape || key == ConsoleKey::F12) open = false;
        return;
    }
    if (selected >= lines.size()) selected = lines.size() - 1;
    const std::size_t last = lines.size() - 1;
    const bool input = selected_is_input();
    switch (key) {
        case ConsoleKey::Backspace:
            if (input && cursor > 0) {
                --cursor;
                if (cursor < lines[selected].text.size()) lines[selected].text.erase(cursor, 1);
            }
            break;
        case ConsoleKey::Delete:
            if (input && cursor < lines[selected].text.size()) lines[selected].text.erase(cursor, 1);
            break;
        case ConsoleKey::Enter:
        case ConsoleKey::NumpadEnter:
            if (input) pending.push_back({lines[selected].text, false});
            break;
        case ConsoleKey::Tab:
            if (input) recall();
            break;
        case ConsoleKey::Home:
            if (cursor == 0) selected = 0;
            cursor = 0;
            break;
        case ConsoleKey::End: {
            const std::size_t length = lines[selected].text.size();
            const std::size_t target = length == 0 ? 0 : length - 1;
            if (cursor == target) {
                selected = last;
            } else {
                cursor = target;
            }
            break;
        }
        case ConsoleKey::PageDown:
        case ConsoleKey::PageUp: {
            const std::size_t step = std::max<std::size_t>(page_lines < 2 ? 0 : page_lines - 2, 1);
            if (key == ConsoleKey::PageDown) {
                selected = std::min(selected + step, last);
            } else {
                selected = selected > step ? selected - step : 0;
            }
            break;
        }
        case ConsoleKey::ArrowDown: selected = std::min(selected + 1, last); break;
        case ConsoleKey::ArrowUp: selected = selected > 0 ? selected - 1 : 0; break;
        case ConsoleKey::ArrowLeft: cursor = cursor > 0 ? cursor - 1 : 0; break;
        case ConsoleKey::ArrowRight: cursor = std::min(cursor + 1, lines[selected].text.size()); break;
        case ConsoleKey::Escape:
            open = false;
            escape_closed = true;
            break;
        case ConsoleKey::F12: open = false; break;
        case ConsoleKey::Other:
            if (input) {
                auto& line = lines[selected].text;
                for (char c : text) {
                    const auto byte = static_cast<unsigned char>(c);
                    if (byte < 0x20 || byte > 0x7e) continue;
                    if (line.size() >= kMaxInputLength) break;
                    const std::size_t at = std::min(cursor, line.size());
                    line.insert(line.begin() + std::ptrdiff_t(at), c);
                    cursor = at + 1;
                }
            }
            break;
    }
    cursor = std::min(cursor, lines[selected].text.size());
    scroll();
}

void Console::handle_typed_key(ConsoleKey key, std::string_view text) {
    if (key_latched) return;
    key_latched = true;
    if (key == ConsoleKey::Enter || key == ConsoleKey::NumpadEnter) {
        pending.push_back({std::move(typed_buffer), true});
        typed_buffer.clear();
        return;
    }
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) continue;
        if (typed_buffer.size() >= kMaxTypedLength) continue;
        typed_buffer.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
}

}  // namespace kelva_console::editor
