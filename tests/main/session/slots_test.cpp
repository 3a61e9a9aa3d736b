// labels: launch
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "fixtures/slot_file.hpp"
#include "fixtures/tools.hpp"
#include "main/session/slots.hpp"

using namespace kelva::session::slots;
using kelva_fixtures::slot_file_bytes;
using kelva_fixtures::slot_header_json;
using kelva_fixtures::SlotFileParts;
using kelva_fixtures::valid_slot_file;
namespace fs = std::filesystem;

namespace {

struct Store {
    kelva_fixtures::TempDir tmp;
    SlotStore store{tmp.path() / "slots"};

    void put(std::uint16_t slot, const std::string& bytes) const {
        fs::create_directories(store.root);
        kelva_fixtures::write_file(store.slot_path(slot), bytes);
    }
    std::string error_of(std::uint16_t slot) const {
        auto r = read_slot_header(store, slot);
        return r.ok() ? std::string() : r.error().chained();
    }
};

SaveTarget new_target(std::uint16_t slot, std::string description = "Manual") {
    return SaveTarget{std::move(description), Expect::absent(), std::nullopt, slot};
}

void set_mtime(const fs::path& p, time_t secs, long nanos) {
    struct timespec times[2] = {{secs, nanos}, {secs, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

}  // namespace

TEST(SlotStore, FileNamesAndEmptyStore) {
    Store s;
    EXPECT_EQ(s.store.slot_path(0).filename(), "000.kelva");
    EXPECT_EQ(s.store.slot_path(7).filename(), "007.kelva");
    EXPECT_EQ(s.store.slot_path(299).filename(), "299.kelva");
    auto listing = list_slots(s.store);  // the folder does not exist
    ASSERT_TRUE(listing.ok());
    EXPECT_TRUE(listing->slots.empty());
    EXPECT_EQ(listing_json(listing->slots), "[]");
    EXPECT_TRUE(discard_auto_save(s.store).ok());
    auto out = read_slot_header(s.store, 300);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().chained(), "save slot 300 outside 0..299");
}

TEST(SlotStore, WriteReadRoundTrip) {
    Store s;
    std::string thumb("\x89PNG\x00\xff", 6);
    SaveTarget t = new_target(5, "My \"save\" \\ here\x0b\x0d");
    t.thumbnail = thumb;
    auto written = write_slot(s.store, t, "session document bytes");
    ASSERT_TRUE(written.ok()) << written.error().chained();
    EXPECT_EQ(written->slot, 5);
    EXPECT_EQ(written->description, t.description);
    EXPECT_EQ(written->thumbnail, thumb);

    // The byte layout: magic, little-endian header length, compact header, thumbnail, document.
    std::string bytes = kelva_fixtures::read_file(s.store.slot_path(5));
    ASSERT_GE(bytes.size(), 15u);
    EXPECT_EQ(bytes.substr(0, 11), std::string("KELVA-SLOT\n"));
    std::uint32_t h = static_cast<unsigned char>(bytes[11]) | static_cast<unsigned char>(bytes[12]) << 8 |
                      static_cast<unsigned char>(bytes[13]) << 16 | static_cast<unsigned char>(bytes[14]) << 24;
    std::string header = bytes.substr(15, h);
    EXPECT_EQ(header, "{\"version\":1,\"slot\":5,\"description\":\"My \\\"save\\\" \\\\ here\\u000b\\r\",\"revision\":\"" +
                          written->revision + "\",\"thumbnail_bytes\":6,\"document_bytes\":22}");
    EXPECT_EQ(bytes.substr(15 + h, 6), thumb);
    EXPECT_EQ(bytes.substr(15 + h + 6), "session document bytes");
    EXPECT_EQ(bytes.size(), 15 + h + 6 + 22);

    auto doc = read_slot_document(s.store, 5, written->revision);
    ASSERT_TRUE(doc.ok()) << doc.error().chained();
    EXPECT_EQ(doc->document, "session document bytes");
    EXPECT_EQ(doc->summary, *written);
    auto stale = read_slot_document(s.store, 5, std::string("other"));
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().chained(), "save slot 5 changed; refresh the save list");

    // Overwriting with the current revision gives a new revision; the old one is refused.
    SaveTarget again{"Second", Expect::revision_of(written->revision), std::nullopt, 5};
    auto second = write_slot(s.store, again, "new document");
    ASSERT_TRUE(second.ok()) << second.error().chained();
    EXPECT_NE(second->revision, written->revision);
    EXPECT_FALSE(second->thumbnail);
    auto refused = write_slot(s.store, again, "third");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().chained(), "publishing save slot 5 " + s.store.slot_path(5).string() +
                                             ": save slot 5 changed; refresh the save list");
    EXPECT_EQ(read_slot_document(s.store, 5, std::nullopt)->document, "new document");

    std::string json = listing_json({*second});
    EXPECT_EQ(json, "[{\"slot\":5,\"description\":\"Second\",\"modified_ms\":" + std::to_string(second->modified_ms) +
                        ",\"revision\":\"" + second->revision + "\",\"thumbnail\":null}]");
}

TEST(SlotStore, RevisionsCountUpWithinTheProcess) {
    auto a = make_revision();
    auto b = make_revision();
    ASSERT_TRUE(a.ok() && b.ok());
    auto last = [](const std::string& r) { return std::stoull(r.substr(r.rfind('-') + 1)); };
    auto pid = [](const std::string& r) { return r.substr(r.find('-') + 1, r.rfind('-') - r.find('-') - 1); };
    EXPECT_EQ(last(*b), last(*a) + 1);
    EXPECT_EQ(pid(*a), std::to_string(::getpid()));
}

TEST(SlotStore, CraftedFilesAreRefusedWithTheirTexts) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // empty: accepted
    };
    auto with = [](auto edit) {
        SlotFileParts p;
        p.header = slot_header_json(4, "Manual", "1-2-3", 0, 1);
        edit(p);
        return slot_file_bytes(p);
    };
    std::string padded = slot_header_json(4, "Manual", "1-2-3", 0, 1);
    padded.resize(4096, ' ');
    const std::string thumb_max(kMaxThumbnailBytes, 't');
    std::vector<Case> cases = {
        {"valid", valid_slot_file(4), ""},
        {"wrong magic", with([](SlotFileParts& p) { p.magic = "KELVA-SLOX\n"; }), "slot format unsupported"},
        {"header length 0", with([](SlotFileParts& p) { p.header_length = 0; }), "invalid slot header length 0"},
        {"header length 4097", with([](SlotFileParts& p) { p.header_length = 4097; }), "invalid slot header length 4097"},
        {"header of 4096 bytes", with([&](SlotFileParts& p) { p.header = padded; }), ""},
        {"other slot", with([](SlotFileParts& p) { p.header = slot_header_json(5, "Manual", "r", 0, 1); }),
         "invalid slot version/identity/revision"},
        {"version 2", with([](SlotFileParts& p) { p.header = slot_header_json(4, "Manual", "r", 0, 1, 2); }),
         "invalid slot version/identity/revision"},
        {"empty revision", with([](SlotFileParts& p) { p.header = slot_header_json(4, "Manual", "", 0, 1); }),
         "invalid slot version/identity/revision"},
        {"description 64", valid_slot_file(4, std::string(64, 'd')), ""},
        {"description 65", valid_slot_file(4, std::string(65, 'd')),
         "description must contain 1..64 original input characters"},
        {"description empty", valid_slot_file(4, ""), "description must contain 1..64 original input characters"},
        {"description tab", valid_slot_file(4, "a\\tb"), "description must contain 1..64 original input characters"},
        {"description DEL", valid_slot_file(4, "a\x7f"), "description must contain 1..64 original input characters"},
        {"description non-ASCII", valid_slot_file(4, "caf\xc3\xa9"),
         "description must contain 1..64 original input characters"},
        {"description VT and CR", valid_slot_file(4, "a\\u000bb\\r"), ""},
        {"thumbnail at the limit", valid_slot_file(4, "Manual", thumb_max), ""},
        {"thumbnail above the limit",
         with([](SlotFileParts& p) { p.header = slot_header_json(4, "Manual", "r", kMaxThumbnailBytes + 1, 1); }),
         "slot thumbnail exceeds its format limit"},
        {"one byte extra", valid_slot_file(4) + "X", "slot document length differs from its header"},
        {"one byte missing",
         [] {
             std::string b = valid_slot_file(4);
             b.pop_back();
             return b;
         }(),
         "slot document length differs from its header"},
        {"document length 0", with([](SlotFileParts& p) {
             p.header = slot_header_json(4, "Manual", "r", 0, 0);
             p.document.clear();
         }),
         "slot document length differs from its header"},
        {"length overflow",
         with([](SlotFileParts& p) { p.header = slot_header_json(4, "Manual", "r", 1, 18446744073709551615ull); }),
         "slot document length overflow"},
        {"ends inside the header", valid_slot_file(4).substr(0, 30), "failed to fill whole buffer"},
        {"ends inside the magic", std::string("KELVA"), "failed to fill whole buffer"},
        {"header without thumbnail_bytes",
         with([](SlotFileParts& p) {
             p.header = "{\"version\":1,\"slot\":4,\"description\":\"Manual\",\"revision\":\"r\",\"document_bytes\":1}";
         }),
         ""},
        {"a seventh key",
         with([](SlotFileParts& p) {
             p.header.pop_back();
             p.header += ",\"extra\":1}";
         }),
         "unknown field `extra`"},
        {"not an object", with([](SlotFileParts& p) { p.header = "[]"; }), "struct Header"},
        {"trailing bytes", with([](SlotFileParts& p) { p.header += " x"; }), "trailing characters"},
        {"trailing white space", with([](SlotFileParts& p) { p.header += " \t\r\n"; }), ""},
        {"slot out of 16 bits",
         with([](SlotFileParts& p) { p.header = slot_header_json(4, "Manual", "r", 0, 1) + ""; p.header.replace(p.header.find("\"slot\":4"), 8, "\"slot\":65536"); }),
         "65536"},
        {"array form", with([](SlotFileParts& p) { p.header = "[1,4,\"Manual\",\"r\",0,1]"; }), ""},
        {"short array form", with([](SlotFileParts& p) { p.header = "[1,4,\"Manual\",\"r\"]"; }),
         "invalid length 5, expected struct Header with 6 elements"},
        {"repeated key", with([](SlotFileParts& p) {
             p.header = "{\"version\":1,\"version\":1,\"slot\":4,\"description\":\"M\",\"revision\":\"r\",\"document_bytes\":1}";
         }),
         "duplicate field `version`"},
        {"missing revision", with([](SlotFileParts& p) {
             p.header = "{\"version\":1,\"slot\":4,\"description\":\"M\",\"document_bytes\":1}";
         }),
         "missing field `revision`"},
        {"fractional length", with([](SlotFileParts& p) {
             p.header = "{\"version\":1,\"slot\":4,\"description\":\"M\",\"revision\":\"r\",\"document_bytes\":1.0}";
         }),
         "invalid type: floating point"},
        {"string version", with([](SlotFileParts& p) {
             p.header = "{\"version\":\"1\",\"slot\":4,\"description\":\"M\",\"revision\":\"r\",\"document_bytes\":1}";
         }),
         "expected u32"},
        {"negative document length",
         with([](SlotFileParts& p) { p.header = "{\"version\":1,\"slot\":4,\"description\":\"M\",\"revision\":\"r\",\"document_bytes\":-1}"; }),
         "-1"},
    };
    Store s;
    const std::string context = "save slot 4 " + s.store.slot_path(4).string();
    for (const auto& c : cases) {
        s.put(4, c.bytes);
        auto r = read_slot_header(s.store, 4);
        if (c.message.empty()) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << (r.ok() ? "" : r.error().chained());
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().message(), context) << c.name;
        EXPECT_NE(r.error().chained().find(c.message), std::string::npos) << c.name << ": " << r.error().chained();
    }
}

TEST(SlotStore, ListingOrderAndDamagedSlots) {
    Store s;
    for (std::uint16_t slot : {2, 3, 7}) s.put(slot, valid_slot_file(slot));
    set_mtime(s.store.slot_path(2), 1000, 5000000);
    set_mtime(s.store.slot_path(3), 2000, 0);
    set_mtime(s.store.slot_path(7), 1000, 5999999);  // the same millisecond as slot 2
    s.put(9, "garbage");
    fs::create_directory(s.store.slot_path(11));  // a folder in a slot's place cannot be read at all
    auto listing = list_slots(s.store);
    ASSERT_TRUE(listing.ok()) << listing.error().chained();
    ASSERT_EQ(listing->slots.size(), 3u);
    EXPECT_EQ(listing->slots[0].slot, 3);
    EXPECT_EQ(listing->slots[0].modified_ms, 2000000u);
    EXPECT_EQ(listing->slots[1].slot, 2);
    EXPECT_EQ(listing->slots[1].modified_ms, 1000005u);
    EXPECT_EQ(listing->slots[2].slot, 7);
    ASSERT_EQ(listing->damaged.size(), 2u);
    EXPECT_EQ(listing->damaged[0].message(), "save slot 9 " + s.store.slot_path(9).string());
    EXPECT_EQ(listing->damaged[1].chained(), "save slot 11 " + s.store.slot_path(11).string() + ": Is a directory");
    // A store path below a regular file names no folder: every slot is absent.
    SlotStore file_store{s.tmp.path() / "plain"};
    kelva_fixtures::write_file(file_store.root, "x");
    SlotStore under_file{file_store.root / "slots"};
    auto none = list_slots(under_file);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->slots.empty());
    // The store path itself a file is an unreadable store, not an empty one; a FIFO in a slot's
    // place is left out without waiting for a writer.
    auto as_file = list_slots(file_store);
    ASSERT_FALSE(as_file.ok());
    EXPECT_EQ(as_file.error().chained(), "reading save slot store " + file_store.root.string() + ": Not a directory");
    ASSERT_EQ(::mkfifo(s.store.slot_path(12).c_str(), 0600), 0);
    auto with_fifo = list_slots(s.store);
    ASSERT_TRUE(with_fifo.ok());
    ASSERT_EQ(with_fifo->damaged.size(), 3u);
    EXPECT_EQ(with_fifo->damaged[2].chained(),
              "save slot 12 " + s.store.slot_path(12).string() + ": not a regular file");
    EXPECT_EQ(s.error_of(12), "save slot 12 " + s.store.slot_path(12).string() + ": not a regular file");
    fs::remove(s.store.slot_path(12));

    // The damaged slot can still be deleted (without a revision) ...
    auto with_revision = delete_slot(s.store, 9, std::string("1-2-3"));
    EXPECT_FALSE(with_revision.ok());
    EXPECT_TRUE(fs::exists(s.store.slot_path(9)));
    ASSERT_TRUE(delete_slot(s.store, 9, std::nullopt).ok());
    EXPECT_FALSE(fs::exists(s.store.slot_path(9)));
    // ... and a damaged quick save is replaced by the next quick save.
    s.put(0, "KELVA-SLOT\n\x05");
    auto target = prepare_save_target(s.store, SaveRequest{SaveRequest::Kind::QuickSave, 0, {}, {}});
    ASSERT_TRUE(target.ok()) << target.error().chained();
    EXPECT_EQ(target->expected, Expect::damaged());
    EXPECT_EQ(target->description, "Quick Save Game");
    auto quick = write_slot(s.store, *target, "doc");
    ASSERT_TRUE(quick.ok()) << quick.error().chained();
    EXPECT_EQ(quick->description, "Quick Save Game");
    // A damaged slot 1 goes away with the auto save discard.
    s.put(1, "junk");
    ASSERT_TRUE(discard_auto_save(s.store).ok());
    EXPECT_FALSE(fs::exists(s.store.slot_path(1)));
}

TEST(SlotStore, SaveTargets) {
    Store s;
    using Kind = SaveRequest::Kind;
    auto quick = prepare_save_target(s.store, SaveRequest{Kind::QuickSave, 0, {}, {}});
    ASSERT_TRUE(quick.ok());
    EXPECT_EQ(quick->slot, 0);
    EXPECT_EQ(quick->expected, Expect::absent());
    auto autosave = prepare_save_target(s.store, SaveRequest{Kind::AutoSave, 0, {}, {}});
    EXPECT_EQ(autosave->slot, 1);
    EXPECT_EQ(autosave->description, "Saltmere AutoSave");
    auto written = write_slot(s.store, *autosave, "x");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(prepare_save_target(s.store, SaveRequest{Kind::AutoSave, 0, {}, {}})->expected, Expect::revision_of(written->revision));

    for (auto kind : {Kind::List, Kind::DiscardAutoSave, Kind::Load, Kind::Delete}) {
        auto r = prepare_save_target(s.store, SaveRequest{kind, 0, {}, {}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().chained(), "slot operation does not prepare a save");
    }
    for (std::uint16_t slot : {0, 1, 300}) {
        auto r = prepare_save_target(s.store, SaveRequest{Kind::Overwrite, slot, "rev", "Desc"});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().chained(), "reserved save slot cannot be manually overwritten") << slot;
    }
    auto bad_desc = prepare_save_target(s.store, SaveRequest{Kind::Create, 0, "", std::string(65, 'x')});
    EXPECT_EQ(bad_desc.error().chained(), "description must contain 1..64 original input characters");

    // Create takes the first free manual slot, even when higher ones are free; damaged ones count as taken.
    s.put(2, valid_slot_file(2));
    s.put(3, "junk");
    auto create = prepare_save_target(s.store, SaveRequest{Kind::Create, 0, "", "New"});
    ASSERT_TRUE(create.ok()) << create.error().chained();
    EXPECT_EQ(create->slot, 4);
    for (std::uint16_t slot = 4; slot < kSlotCount; ++slot) s.put(slot, valid_slot_file(slot));
    auto full = prepare_save_target(s.store, SaveRequest{Kind::Create, 0, "", "New"});
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().chained(), "no free manual save slots");
}

TEST(SlotStore, WriteRefusals) {
    Store s;
    const std::string ctx = "publishing save slot 6 " + s.store.slot_path(6).string() + ": ";
    auto empty = write_slot(s.store, new_target(6), "");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().chained(), ctx + "empty session document");
    s.put(6, valid_slot_file(6));
    auto occupied = write_slot(s.store, new_target(6), "doc");
    EXPECT_EQ(occupied.error().chained(), ctx + "save slot 6 became occupied");
    SaveTarget big = new_target(7);
    big.thumbnail = std::string(kMaxThumbnailBytes + 1, 't');
    auto too_big = write_slot(s.store, big, "doc");
    ASSERT_FALSE(too_big.ok());
    EXPECT_NE(too_big.error().chained().find("slot thumbnail exceeds its format limit"), std::string::npos);
    EXPECT_FALSE(fs::exists(s.store.slot_path(7)));
    auto range = write_slot(s.store, new_target(300), "doc");
    EXPECT_EQ(range.error().chained(), "save slot 300 outside 0..299");
    auto absent = delete_slot(s.store, 8, std::nullopt);
    EXPECT_EQ(absent.error().chained(), "save slot 8 absent");
    auto verify = verify_slot_revision(s.store, 6, std::string("nope"));
    EXPECT_EQ(verify.error().chained(), "save slot 6 changed; refresh the save list");
    EXPECT_TRUE(fs::exists(s.store.slot_path(6)));
}

TEST(SlotStore, FailedWriteLeavesThePreviousSlotReadable) {
    Store s;
    auto first = write_slot(s.store, new_target(3), "first document");
    ASSERT_TRUE(first.ok());
    // A crash while the new content is written: the file-size limit stops the write part way.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto second = write_slot(s.store, SaveTarget{"Next", Expect::revision_of(first->revision), std::nullopt, 3},
                             std::string(10000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().chained().find("writing " + s.store.slot_path(3).string()), std::string::npos)
        << second.error().chained();
    auto doc = read_slot_document(s.store, 3, first->revision);
    ASSERT_TRUE(doc.ok()) << doc.error().chained();
    EXPECT_EQ(doc->document, "first document");
    // A half-written temporary file left by a killed writer never shows up in the listing.
    kelva_fixtures::write_file(s.store.root / ".003.kelva.tmp-999-0", "KELVA-SLOT\n");
    auto listing = list_slots(s.store);
    ASSERT_TRUE(listing.ok());
    ASSERT_EQ(listing->slots.size(), 1u);
    EXPECT_TRUE(listing->damaged.empty());
    EXPECT_EQ(listing->slots[0].revision, first->revision);
}

TEST(SlotStore, WriterWaitsForALockHeldByAnotherProcess) {
    Store s;
    fs::create_directories(s.store.root);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = ::open(s.store.lock_path().c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(ready[1], "L", 1);
        ::usleep(400000);
        ::_exit(0);  // the lock goes with the process
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    auto start = std::chrono::steady_clock::now();
    auto written = write_slot(s.store, new_target(2), "doc");
    auto waited = std::chrono::steady_clock::now() - start;
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(written.ok()) << written.error().chained();
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 300);
    EXPECT_TRUE(fs::exists(s.store.lock_path())) << "the lock file stays";
}

TEST(SlotStore, DescriptionRule) {
    for (std::string ok : {std::string("a"), std::string(64, 'x'), std::string("\x0b\x0d ~")})
        EXPECT_TRUE(validate_description(ok).ok()) << ok;
    for (std::string bad : {std::string(), std::string(65, 'x'), std::string("\t"), std::string("\x7f"),
                            std::string("\x80"), std::string("\xc3\xa9")})
        EXPECT_FALSE(validate_description(bad).ok()) << bad;
}

TEST(SlotStore, ListingJsonForm) {
    SlotSummary a{0, "Quick \"Save\" \\", 12, "r-1", std::nullopt};
    SlotSummary b{9, "T", 5, "r-2", std::string("\x00\xff\x10", 3)};
    EXPECT_EQ(listing_json({a, b}),
              "[{\"slot\":0,\"description\":\"Quick \\\"Save\\\" \\\\\",\"modified_ms\":12,\"revision\":\"r-1\","
              "\"thumbnail\":null},{\"slot\":9,\"description\":\"T\",\"modified_ms\":5,\"revision\":\"r-2\","
              "\"thumbnail\":[0,255,16]}]");
    SlotSummary empty_thumb{2, "E", 1, "r", std::string()};
    EXPECT_NE(listing_json({empty_thumb}).find("\"thumbnail\":[]"), std::string::npos);
}

TEST(SlotStore, ValueFormHasSortedKeys) {
    SlotSummary s{4, "D", 9, "r", std::string("\x07", 1)};
    EXPECT_EQ(kelva_base::json::to_compact(summary_value(s)),
              "{\"description\":\"D\",\"modified_ms\":9,\"revision\":\"r\",\"slot\":4,\"thumbnail\":[7]}");
    SlotSummary none{0, "Q", 1, "r", std::nullopt};
    EXPECT_EQ(kelva_base::json::to_compact(listing_value({none})),
              "[{\"description\":\"Q\",\"modified_ms\":1,\"revision\":\"r\",\"slot\":0,\"thumbnail\":null}]");
}
