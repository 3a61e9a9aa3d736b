#pragma once
// The save-slot store: numbered files "slots/NNN.kelva" holding a JSON header, an optional
// thumbnail and a session document. Writers serialise on an exclusive flock of ".writer-lock";
// readers take no lock and rely on the length checks and revisions.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"

namespace kelva::session::slots {

inline constexpr std::uint16_t kSlotCount = 300;
inline constexpr std::uint16_t kQuickSaveSlot = 0;
inline constexpr std::uint16_t kAutoSaveSlot = 1;
inline constexpr std::uint32_t kMaxHeaderBytes = 4096;
inline constexpr std::uint32_t kMaxThumbnailBytes = 200704;
inline constexpr std::string_view kMagic{"KELVA-SLOT\n", 11};
inline constexpr std::string_view kQuickSaveDescription = "Quick Save Game";
inline constexpr std::string_view kAutoSaveDescription = "Saltmere AutoSave";

struct Header {
    std::uint32_t version = 1;
    std::uint16_t slot = 0;
    std::string description;
    std::string revision;
    std::uint32_t thumbnail_bytes = 0;
    std::uint64_t document_bytes = 0;
    bool operator==(const Header&) const = default;
};

// Reads the header bytes of a slot file (the shape only; the store checks the values).
kelva_base::Result<Header> read_header(std::string_view bytes);
// The compact JSON form the store writes.
std::string write_header(const Header& header);

struct SlotSummary {
    std::uint16_t slot = 0;
    std::string description;
    std::uint64_t modified_ms = 0;
    std::string revision;
    std::optional<std::string> thumbnail;
    bool operator==(const SlotSummary&) const = default;
};

// A file descriptor closed on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_ = -1;
};

struct SlotStore {
    std::filesystem::path root;  // the "slots" folder
    // The store in the local-state root.
    static SlotStore in_local_state();
    std::filesystem::path slot_path(std::uint16_t slot) const;
    std::filesystem::path lock_path() const { return root / ".writer-lock"; }
};

// The held writer lock; released when destroyed.
struct WriterLock {
    Fd fd;
};
kelva_base::Result<WriterLock> open_writer_lock(const SlotStore& store);

struct OpenSlot {
    Header header;
    std::optional<std::string> thumbnail;
    std::uint64_t modified_ms = 0;
    Fd file;  // positioned at the session document
    SlotSummary summary() const;
};

// Nothing when the slot is absent.
kelva_base::Result<std::optional<OpenSlot>> read_slot_header(const SlotStore& store, std::uint16_t slot);

// Occupied slots newest first (equal times: lower slot first). A slot whose file cannot be
// understood is left out and reported in `damaged` so that it never hides the others.
struct Listing {
    std::vector<SlotSummary> slots;
    std::vector<kelva_base::Error> damaged;
};
kelva_base::Result<Listing> list_slots(const SlotStore& store);

kelva_base::Result<SlotSummary> verify_slot_revision(const SlotStore& store, std::uint16_t slot,
                                                     const std::optional<std::string>& expected);

struct SlotDocument {
    SlotSummary summary;
    std::string document;
};
kelva_base::Result<SlotDocument> read_slot_document(const SlotStore& store, std::uint16_t slot,
                                                    const std::optional<std::string>& expected);

// What a save expects to find in its slot when it is written.
struct Expect {
    enum class Kind { Absent, Revision, Damaged } kind = Kind::Absent;
    std::string revision;  // Kind::Revision
    static Expect absent() { return {}; }
    static Expect revision_of(std::string r) { return {Kind::Revision, std::move(r)}; }
    static Expect damaged() { return {Kind::Damaged, {}}; }
    bool operator==(const Expect&) const = default;
};

struct SaveTarget {
    std::string description;
    Expect expected;
    std::optional<std::string> thumbnail;
    std::uint16_t slot = 0;
};

// The slot operations that choose a save target.
struct SaveRequest {
    enum class Kind { List, QuickSave, AutoSave, DiscardAutoSave, Create, Overwrite, Load, Delete } kind = Kind::List;
    std::uint16_t slot = 0;
    std::string revision;
    std::string description;
};

kelva_base::Result<SaveTarget> prepare_save_target(const SlotStore& store, const SaveRequest& request);
kelva_base::Result<SlotSummary> write_slot(const SlotStore& store, const SaveTarget& target, std::string_view document);
kelva_base::Status delete_slot(const SlotStore& store, std::uint16_t slot, const std::optional<std::string>& expected);
kelva_base::Status discard_auto_save(const SlotStore& store);
kelva_base::Status validate_description(std::string_view text);

// A new revision token "{unix nanoseconds}-{pid}-{counter}".
kelva_base::Result<std::string> make_revision();

// The in-memory JSON object of one record, members in byte order of their keys (control replies).
kelva_base::json::Value summary_value(const SlotSummary& s);
kelva_base::json::Value listing_value(const std::vector<SlotSummary>& slots);

// The listing as one compact JSON array (keys in declaration order).
std::string listing_json(const std::vector<SlotSummary>& slots);
void append_summary_json(std::string& out, const SlotSummary& s);

}  // namespace kelva::session::slots
