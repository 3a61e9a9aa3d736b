#pragma once
// Message queues: double-buffered so that a message stays readable for two frames; each reader
// keeps its own cursor.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelva_engine {

template <class T>
class Messages {
public:
    struct Entry {
        T value;
        std::uint64_t id;
    };

    void write(T value) { newer_.push_back(Entry{std::move(value), next_id_++}); }

    // Called once a frame: drops what was written two updates ago.
    void update() {
        older_.swap(newer_);
        newer_.clear();
    }
    void clear() {
        older_.clear();
        newer_.clear();
    }

    std::uint64_t next_id() const { return next_id_; }
    std::size_t len() const { return older_.size() + newer_.size(); }
    bool empty() const { return len() == 0; }

    // Messages with id >= cursor, oldest first; leaves cursor at the end. The range holds
    // positions, not addresses: a message written while it is walked (a system that reads and
    // writes one type) may grow the queue without leaving the range dangling, and is not part of it.
    class Range {
    public:
        class iterator {
        public:
            iterator(const Range* r, std::size_t pos) : r_(r), pos_(pos) {}
            const T& operator*() const { return r_->at(pos_).value; }
            const T* operator->() const { return &r_->at(pos_).value; }
            iterator& operator++() { ++pos_; return *this; }
            bool operator==(const iterator& o) const { return pos_ == o.pos_; }
            bool operator!=(const iterator& o) const { return pos_ != o.pos_; }
        private:
            const Range* r_;
            std::size_t pos_;
        };
        Range(const std::vector<Entry>* a, std::size_t a_from, std::size_t na, const std::vector<Entry>* b,
              std::size_t b_from, std::size_t nb)
            : a_(a), a_from_(a_from), na_(na), b_(b), b_from_(b_from), nb_(nb) {}
        iterator begin() const { return iterator(this, 0); }
        iterator end() const { return iterator(this, na_ + nb_); }
        std::size_t size() const { return na_ + nb_; }
        bool empty() const { return size() == 0; }
        const Entry& at(std::size_t i) const { return i < na_ ? (*a_)[a_from_ + i] : (*b_)[b_from_ + i - na_]; }
    private:
        const std::vector<Entry>* a_;
        std::size_t a_from_;
        std::size_t na_;
        const std::vector<Entry>* b_;
        std::size_t b_from_;
        std::size_t nb_;
    };

    Range read_from(std::uint64_t& cursor) const {
        auto slice = [&](const std::vector<Entry>& v, std::size_t& from, std::size_t& n) {
            from = 0;
            n = v.size();
            if (n == 0) return;
            std::uint64_t first = v.front().id;
            if (cursor > first) {
                std::uint64_t skip = cursor - first;
                if (skip >= n) { n = 0; return; }
                from = static_cast<std::size_t>(skip);
                n -= from;
            }
        };
        std::size_t a_from, na, b_from, nb;
        slice(older_, a_from, na);
        slice(newer_, b_from, nb);
        cursor = next_id_;
        return Range(&older_, a_from, na, &newer_, b_from, nb);
    }

    std::size_t unread(std::uint64_t cursor) const {
        return next_id_ - std::max(cursor, oldest_id());
    }

    std::uint64_t oldest_id() const {
        if (!older_.empty()) return older_.front().id;
        if (!newer_.empty()) return newer_.front().id;
        return next_id_;
    }

private:
    std::vector<Entry> older_;
    std::vector<Entry> newer_;
    std::uint64_t next_id_ = 0;
};

}  // namespace kelva_engine
