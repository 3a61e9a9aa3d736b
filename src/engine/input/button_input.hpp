#pragma once
// Which buttons are held, and which went down or up during the present frame.
#include <algorithm>
#include <vector>

namespace kelva_engine::input {

template <class T>
class ButtonInput {
public:
    // A press of a button already held (an auto-repeat) does not count as a new press.
    void press(T button) {
        if (contains(pressed_, button)) return;
        pressed_.push_back(button);
        just_pressed_.push_back(button);
    }
    // A release of a button that was not held is ignored.
    void release(T button) {
        if (!erase(pressed_, button)) return;
        if (!contains(just_released_, button)) just_released_.push_back(button);
    }

    bool pressed(T button) const { return contains(pressed_, button); }
    bool just_pressed(T button) const { return contains(just_pressed_, button); }
    bool just_released(T button) const { return contains(just_released_, button); }
    // Held buttons in the order they went down.
    const std::vector<T>& get_pressed() const { return pressed_; }

    // Starts a new frame: nothing was pressed or released in it yet; held buttons stay held.
    void clear() {
        just_pressed_.clear();
        just_released_.clear();
    }
    // Forgets everything: no button counts as held, pressed or released.
    void reset_all() {
        pressed_.clear();
        clear();
    }

private:
    static bool contains(const std::vector<T>& v, T b) { return std::find(v.begin(), v.end(), b) != v.end(); }
    static bool erase(std::vector<T>& v, T b) {
        auto it = std::find(v.begin(), v.end(), b);
        if (it == v.end()) return false;
        v.erase(it);
        return true;
    }
    std::vector<T> pressed_;
    std::vector<T> just_pressed_;
    std::vector<T> just_released_;
};

}  // namespace kelva_engine::input
