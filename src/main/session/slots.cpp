#include "main/session/slots.hpp"

#include "base/files.hpp"
#include "base/json.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/core.h>

#include "app/local_state.hpp"
#include "app/logging.hpp"
#include "engine/log.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva::session::slots {

namespace {

constexpr const char* kTarget = "kelva::session::slots";

Error sys(int err) { return Error(std::strerror(err)); }

// How a header read failed: the file could not be read at all, or its content is damaged.
enum class Failure { None, Io, Damaged };

// Reads exactly n bytes; an early end is an error of its own.
Result<std::string> read_exact(int fd, size_t n, Failure* kind) {
    std::string out(n, '\0');
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, out.data() + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            *kind = Failure::Io;
            return sys(errno);
        }
        if (r == 0) {
            *kind = Failure::Damaged;
            return Error("failed to fill whole buffer");
        }
        done += static_cast<size_t>(r);
    }
    return out;
}

Error out_of_range(std::uint16_t slot) { return Error(fmt::format("save slot {} outside 0..299", slot)); }

Result<std::optional<OpenSlot>> read_header_impl(const SlotStore& store, std::uint16_t slot, Failure* kind) {
    *kind = Failure::None;
    if (slot >= kSlotCount) return out_of_range(slot);
    const fs::path path = store.slot_path(slot);
    const std::string context = fmt::format("save slot {} {}", slot, kelva_app::display(path));
    auto opened = kelva_base::open_regular_file(path);
    if (!opened) {
        *kind = Failure::Io;
        return std::move(opened).error().context(context);
    }
    if (!*opened) return std::optional<OpenSlot>{};
    const int raw = **opened;
    OpenSlot s;
    s.file = Fd(raw);
    auto damaged = [&](std::string message) -> Error {
        *kind = Failure::Damaged;
        return Error(std::move(message)).context(context);
    };
    auto magic = read_exact(raw, kMagic.size(), kind);
    if (!magic) return std::move(magic).error().context(context);
    if (*magic != kMagic) return damaged("slot format unsupported");
    auto len_bytes = read_exact(raw, 4, kind);
    if (!len_bytes) return std::move(len_bytes).error().context(context);
    const auto* b = reinterpret_cast<const unsigned char*>(len_bytes->data());
    std::uint32_t header_len = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    if (header_len == 0 || header_len > kMaxHeaderBytes) return damaged(fmt::format("invalid slot header length {}", header_len));
    auto header_bytes = read_exact(raw, header_len, kind);
    if (!header_bytes) return std::move(header_bytes).error().context(context);
    auto header = read_header(*header_bytes);
    if (!header) {
        *kind = Failure::Damaged;
        return std::move(header).error().context(context);
    }
    s.header = std::move(*header);
    if (s.header.version != 1 || s.header.slot != slot || s.header.revision.empty())
        return damaged("invalid slot version/identity/revision");
    if (auto st = validate_description(s.header.description); !st) return damaged(st.error().message());
    if (s.header.thumbnail_bytes > kMaxThumbnailBytes) return damaged("slot thumbnail exceeds its format limit");
    if (s.header.thumbnail_bytes > 0) {
        auto thumb = read_exact(raw, s.header.thumbnail_bytes, kind);
        if (!thumb) return std::move(thumb).error().context(context);
        s.thumbnail = std::move(*thumb);
    }
    struct stat st {};
    if (::fstat(raw, &st) != 0) {
        *kind = Failure::Io;
        return sys(errno).context(context);
    }
    if (s.header.document_bytes == 0) return damaged("slot document length differs from its header");
    std::uint64_t sum = 15ull + header_len + s.header.thumbnail_bytes;
    if (s.header.document_bytes > UINT64_MAX - sum) return damaged("slot document length overflow");
    sum += s.header.document_bytes;
    if (sum != static_cast<std::uint64_t>(st.st_size)) return damaged("slot document length differs from its header");
    if (st.st_mtim.tv_sec < 0) return damaged("slot modification time lies before 1970");
    unsigned __int128 ms = static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1000u +
                           static_cast<unsigned __int128>(st.st_mtim.tv_nsec) / 1000000u;
    if (ms > UINT64_MAX) return damaged("slot modification time overflows");
    s.modified_ms = static_cast<std::uint64_t>(ms);
    return std::optional<OpenSlot>(std::move(s));
}

std::string escape_json(std::string_view text) {
    std::string out;
    kelva_base::json::append_string(out, text);
    return out;
}

std::string u128_text(unsigned __int128 v) {
    if (v == 0) return "0";
    std::string s;
    while (v > 0) {
        s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace

Fd& Fd::operator=(Fd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

SlotStore SlotStore::in_local_state() { return SlotStore{kelva_app::local_state_config_dir() / "slots"}; }

fs::path SlotStore::slot_path(std::uint16_t slot) const { return root / fmt::format("{:03}.kelva", slot); }

SlotSummary OpenSlot::summary() const {
    return SlotSummary{header.slot, header.description, modified_ms, header.revision, thumbnail};
}

std::string write_header(const Header& h) {
    return fmt::format("{{\"version\":{},\"slot\":{},\"description\":{},\"revision\":{},\"thumbnail_bytes\":{},"
                       "\"document_bytes\":{}}}",
                       h.version, h.slot, escape_json(h.description), escape_json(h.revision), h.thumbnail_bytes,
                       h.document_bytes);
}

Status validate_description(std::string_view text) {
    bool ok = !text.empty() && text.size() <= 64;
    for (unsigned char c : text)
        if (!(c == 0x0B || c == 0x0D || (c >= 0x20 && c <= 0x7E))) ok = false;
    if (!ok) return Error("description must contain 1..64 original input characters");
    return {};
}

Result<WriterLock> open_writer_lock(const SlotStore& store) {
    if (auto st = kelva_app::ensure_local_state_dir(store.root); !st) return std::move(st).error();
    const fs::path lock = store.lock_path();
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return sys(errno).context("opening slot writer lock " + kelva_app::display(lock));
    WriterLock held{Fd(fd)};
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        return sys(errno).context("locking save store " + kelva_app::display(store.root));
    }
    return held;
}

Result<std::optional<OpenSlot>> read_slot_header(const SlotStore& store, std::uint16_t slot) {
    Failure kind;
    return read_header_impl(store, slot, &kind);
}

Result<Listing> list_slots(const SlotStore& store) {
    Listing listing;
    // The store itself must be readable; a missing folder (or one below a file) is an empty
    // store, while a file in the folder's own place is as unreadable as a folder without access.
    struct stat root {};
    if (DIR* dir = ::opendir(store.root.c_str())) {
        ::closedir(dir);
    } else if (errno == ENOTDIR && ::stat(store.root.c_str(), &root) == 0) {
        return sys(ENOTDIR).context("reading save slot store " + kelva_app::display(store.root));
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return sys(errno).context("reading save slot store " + kelva_app::display(store.root));
    }
    for (std::uint16_t slot = 0; slot < kSlotCount; ++slot) {
        Failure kind;
        auto r = read_header_impl(store, slot, &kind);
        if (!r) {
            // One slot that cannot be read, whatever the reason, never hides the others.
            kelva_engine::log_warn(kTarget, "listing leaves out a damaged slot: {}", r.error().chained());
            listing.damaged.push_back(std::move(r).error());
            continue;
        }
        if (*r) listing.slots.push_back((*r)->summary());
    }
    std::stable_sort(listing.slots.begin(), listing.slots.end(),
                     [](const SlotSummary& a, const SlotSummary& b) { return a.modified_ms > b.modified_ms; });
    return listing;
}

Result<SlotSummary> verify_slot_revision(const SlotStore& store, std::uint16_t slot,
                                         const std::optional<std::string>& expected) {
    auto r = read_slot_header(store, slot);
    if (!r) return std::move(r).error();
    if (!*r) return Error(fmt::format("save slot {} absent", slot));
    SlotSummary summary = (*r)->summary();
    if (expected && *expected != summary.revision)
        return Error(fmt::format("save slot {} changed; refresh the save list", slot));
    return summary;
}

Result<SlotDocument> read_slot_document(const SlotStore& store, std::uint16_t slot,
                                        const std::optional<std::string>& expected) {
    auto r = read_slot_header(store, slot);
    if (!r) return std::move(r).error();
    if (!*r) return Error(fmt::format("save slot {} absent", slot));
    OpenSlot& open = **r;
    if (expected && *expected != open.header.revision)
        return Error(fmt::format("save slot {} changed; refresh the save list", slot));
    // Read one byte more than announced, so that a file that grew is noticed without reading it all.
    const std::uint64_t want = open.header.document_bytes;
    std::string doc;
    doc.resize(static_cast<size_t>(want) + 1);
    size_t done = 0;
    while (done < doc.size()) {
        ssize_t n = ::read(open.file.get(), doc.data() + done, doc.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return sys(errno).context(fmt::format("reading save slot {} document", slot));
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    doc.resize(done);
    if (doc.size() != want) return Error(fmt::format("save slot {} document changed while reading", slot));
    return SlotDocument{open.summary(), std::move(doc)};
}

Result<SaveTarget> prepare_save_target(const SlotStore& store, const SaveRequest& request) {
    using Kind = SaveRequest::Kind;
    auto fixed = [&](std::uint16_t slot, std::string_view description) -> Result<SaveTarget> {
        Failure kind;
        auto r = read_header_impl(store, slot, &kind);
        SaveTarget t{std::string(description), Expect::absent(), std::nullopt, slot};
        if (!r) {
            // A damaged quick or auto save is replaced rather than blocking every later save.
            if (kind != Failure::Damaged) return std::move(r).error();
            t.expected = Expect::damaged();
        } else if (*r) {
            t.expected = Expect::revision_of((*r)->header.revision);
        }
        return t;
    };
    switch (request.kind) {
        case Kind::QuickSave: return fixed(kQuickSaveSlot, kQuickSaveDescription);
        case Kind::AutoSave: return fixed(kAutoSaveSlot, kAutoSaveDescription);
        case Kind::Create: {
            KELVA_TRY(validate_description(request.description));
            for (std::uint16_t slot = 2; slot < kSlotCount; ++slot) {
                Failure kind;
                auto r = read_header_impl(store, slot, &kind);
                if (!r) {
                    if (kind == Failure::Damaged) continue;  // occupied, even if unreadable
                    return std::move(r).error();
                }
                if (!*r) return SaveTarget{request.description, Expect::absent(), std::nullopt, slot};
            }
            return Error("no free manual save slots");
        }
        case Kind::Overwrite: {
            if (request.slot < 2 || request.slot >= kSlotCount)
                return Error("reserved save slot cannot be manually overwritten");
            KELVA_TRY(validate_description(request.description));
            KELVA_TRY(verify_slot_revision(store, request.slot, request.revision));
            return SaveTarget{request.description, Expect::revision_of(request.revision), std::nullopt, request.slot};
        }
        default: return Error("slot operation does not prepare a save");
    }
}

Result<std::string> make_revision() {
    static std::atomic<std::uint64_t> counter{0};
    struct timespec ts {};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return sys(errno);
    if (ts.tv_sec < 0) return Error("system clock lies before 1970");
    unsigned __int128 nanos = static_cast<unsigned __int128>(ts.tv_sec) * 1000000000u + static_cast<unsigned>(ts.tv_nsec);
    return fmt::format("{}-{}-{}", u128_text(nanos), ::getpid(), counter.fetch_add(1));
}

Result<SlotSummary> write_slot(const SlotStore& store, const SaveTarget& target, std::string_view document) {
    KELVA_TRY_ASSIGN(WriterLock lock, open_writer_lock(store));
    const std::uint16_t slot = target.slot;
    if (slot >= kSlotCount) return out_of_range(slot);
    const fs::path path = store.slot_path(slot);
    auto publish = [&]() -> Result<SlotSummary> {
        if (document.empty()) return Error("empty session document");
        Failure kind;
        auto current = read_header_impl(store, slot, &kind);
        switch (target.expected.kind) {
            case Expect::Kind::Absent:
                if (!current) {
                    if (kind == Failure::Damaged) return Error(fmt::format("save slot {} became occupied", slot));
                    return std::move(current).error();
                }
                if (*current) return Error(fmt::format("save slot {} became occupied", slot));
                break;
            case Expect::Kind::Revision:
                if (!current) return std::move(current).error();
                if (!*current) return Error(fmt::format("save slot {} absent", slot));
                if ((*current)->header.revision != target.expected.revision)
                    return Error(fmt::format("save slot {} changed; refresh the save list", slot));
                break;
            case Expect::Kind::Damaged:
                // Still damaged (or removed meanwhile): replace it. A valid slot means another
                // writer got there first.
                if (!current && kind != Failure::Damaged) return std::move(current).error();
                if (current && *current) return Error(fmt::format("save slot {} changed; refresh the save list", slot));
                break;
        }
        KELVA_TRY_ASSIGN(std::string revision, make_revision());
        if (target.thumbnail && target.thumbnail->size() > kMaxThumbnailBytes)
            return Error("slot thumbnail exceeds its format limit");
        Header h;
        h.version = 1;
        h.slot = slot;
        h.description = target.description;
        h.revision = revision;
        h.thumbnail_bytes = target.thumbnail ? static_cast<std::uint32_t>(target.thumbnail->size()) : 0;
        h.document_bytes = document.size();
        std::string header = write_header(h);
        if (header.size() > kMaxHeaderBytes) return Error("slot header exceeds its format limit");
        std::string content;
        content.reserve(15 + header.size() + h.thumbnail_bytes + document.size());
        content += kMagic;
        std::uint32_t n = static_cast<std::uint32_t>(header.size());
        for (int i = 0; i < 4; ++i) content.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        content += header;
        if (target.thumbnail) content += *target.thumbnail;
        content += document;
        if (auto st = kelva_app::write_local_state_file(path, content); !st) return std::move(st).error();
        auto back = read_slot_header(store, slot);
        if (!back) return std::move(back).error();
        if (!*back) return Error(fmt::format("save slot {} absent", slot));
        return (*back)->summary();
    };
    auto r = publish();
    if (!r) return std::move(r).error().context(fmt::format("publishing save slot {} {}", slot, kelva_app::display(path)));
    return r;
}

Status delete_slot(const SlotStore& store, std::uint16_t slot, const std::optional<std::string>& expected) {
    KELVA_TRY_ASSIGN(WriterLock lock, open_writer_lock(store));
    if (slot >= kSlotCount) return out_of_range(slot);
    Failure kind;
    auto r = read_header_impl(store, slot, &kind);
    // A damaged slot can be deleted as long as the caller does not claim to know its revision.
    bool damaged_ok = !r && kind == Failure::Damaged && !expected;
    if (!damaged_ok) {
        if (!r) return std::move(r).error();
        if (!*r) return Error(fmt::format("save slot {} absent", slot));
        if (expected && *expected != (*r)->header.revision)
            return Error(fmt::format("save slot {} changed; refresh the save list", slot));
    }
    const fs::path path = store.slot_path(slot);
    if (::unlink(path.c_str()) != 0)
        return sys(errno).context(fmt::format("deleting save slot {} {}", slot, kelva_app::display(path)));
    return {};
}

Status discard_auto_save(const SlotStore& store) {
    KELVA_TRY_ASSIGN(WriterLock lock, open_writer_lock(store));
    const fs::path path = store.slot_path(kAutoSaveSlot);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return sys(errno).context("discarding auto save " + kelva_app::display(path));
    return {};
}

void append_summary_json(std::string& out, const SlotSummary& s) {
    out += fmt::format("{{\"slot\":{},\"description\":{},\"modified_ms\":{},\"revision\":{},\"thumbnail\":", s.slot,
                       escape_json(s.description), s.modified_ms, escape_json(s.revision));
    if (!s.thumbnail) {
        out += "null";
    } else {
        out += '[';
        bool first = true;
        for (unsigned char c : *s.thumbnail) {
            if (!first) out += ',';
            first = false;
            out += std::to_string(c);
        }
        out += ']';
    }
    out += '}';
}

kelva_base::json::Value summary_value(const SlotSummary& s) {
    using kelva_base::json::Value;
    Value v = Value::object();
    v.set("slot", Value(static_cast<std::uint64_t>(s.slot)));
    v.set("description", Value(s.description));
    v.set("modified_ms", Value(s.modified_ms));
    v.set("revision", Value(s.revision));
    if (s.thumbnail) {
        Value bytes = Value::array();
        for (unsigned char c : *s.thumbnail) bytes.push(Value(static_cast<std::uint64_t>(c)));
        v.set("thumbnail", std::move(bytes));
    } else {
        v.set("thumbnail", Value(nullptr));
    }
    kelva_base::json::sort_members(v);
    return v;
}

kelva_base::json::Value listing_value(const std::vector<SlotSummary>& slots) {
    kelva_base::json::Value list = kelva_base::json::Value::array();
    for (const auto& s : slots) list.push(summary_value(s));
    return list;
}

std::string listing_json(const std::vector<SlotSummary>& slots) {
    std::string out = "[";
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i) out += ',';
        append_summary_json(out, slots[i]);
    }
    out += ']';
    return out;
}

}  // namespace kelva::session::slots
