// labels: models
#include "formats/import/glide_splash_dll/splash_pe.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/splash_animation_writer.hpp"
#include "fixtures/splash_pe_writer.hpp"

namespace {

using namespace olvex::import::glide_splash_dll;
using namespace kelva_fixtures;

std::string reason_of(const ByteVec& bytes) {
    auto result = parse_glide_splash_dll(bytes);
    EXPECT_FALSE(result.ok());
    if (result.ok()) return {};
    const std::string message = result.error().message();
    EXPECT_EQ(message.rfind("Windows Glide splash: ", 0), 0u) << message;
    return message.substr(std::min<std::size_t>(message.size(), 22));
}

// The animation found in the library is the payload's own, read as it stands.
template <class Result>
void expect_payload_animation(const Result& got, const ByteVec& payload, const std::string& what) {
    ASSERT_TRUE(got.ok()) << what << ": " << got.error().message();
    auto want = parse_splash_animation(payload);
    ASSERT_TRUE(want.ok()) << want.error().message();
    EXPECT_EQ(got->frames.size(), 90u) << what;
    EXPECT_EQ(got->frames, want->frames) << what;
    EXPECT_EQ(got->meshes, want->meshes) << what;
    EXPECT_EQ(got->mesh_flags, want->mesh_flags) << what;
    EXPECT_EQ(got->textures, want->textures) << what;
    EXPECT_EQ(got->pending_draws, want->pending_draws) << what;
    EXPECT_EQ(got->frame_rate, want->frame_rate) << what;
}

TEST(SplashPe, FindsTheResourceAndParsesIt) {
    auto anim = parse_glide_splash_dll(write_splash_library(minimal_anim_payload().bytes()));
    ASSERT_TRUE(anim.ok()) << anim.error().message();
    EXPECT_EQ(anim->frames.size(), 90u);
    ASSERT_EQ(anim->frames[0].size(), 1u);
    EXPECT_EQ(anim->textures.size(), 1u);
}

TEST(SplashPe, ResourceTreeCases) {
    const ByteVec payload = minimal_anim_payload().bytes();
    struct Case {
        const char* what;
        std::vector<ResNode> root;
        const char* reason;  // nullptr: parses
    };
    const Case cases[] = {
        {"ids 100 and 101, 101 used", {res_dir("ANIM", {res_dir(100, {res_data(1033, {1, 2})}), res_dir(101, {res_data(1033, payload)})})}, nullptr},
        {"other types around it", {res_dir("BITMAP", {res_dir(101, {res_data(0, {9})})}), res_dir("ANIM", {res_dir(101, {res_data(0, payload)})}), res_dir(3, {res_dir(101, {res_data(0, {9})})})}, nullptr},
        {"lower-case name", {res_dir("anim", {res_dir(101, {res_data(1033, payload)})})}, "missing or ambiguous ANIM/101 resource"},
        {"longer name", {res_dir("ANIMX", {res_dir(101, {res_data(1033, payload)})})}, "missing or ambiguous ANIM/101 resource"},
        {"numbered type only", {res_dir(101, {res_dir(101, {res_data(1033, payload)})})}, "missing or ambiguous ANIM/101 resource"},
        {"no resource at all", {}, "missing or ambiguous ANIM/101 resource"},
        {"two languages", {res_dir("ANIM", {res_dir(101, {res_data(1033, payload), res_data(1031, payload)})})}, "missing or ambiguous ANIM/101 resource"},
        {"two ANIM types", {res_dir("ANIM", {res_dir(101, {res_data(1033, payload)})}), res_dir("ANIM", {res_dir(101, {res_data(1033, payload)})})}, "missing or ambiguous ANIM/101 resource"},
        {"ANIM pointing at data", {res_data("ANIM", payload)}, "ANIM is not a resource directory"},
        {"101 pointing at data", {res_dir("ANIM", {res_data(101, payload)})}, "ANIM/101 has no language directory"},
        {"language pointing at a directory", {res_dir("ANIM", {res_dir(101, {res_dir(1033, {res_data(1, payload)})})})}, "unexpected resource nesting"},
    };
    for (const Case& c : cases) {
        PeFields layout;
        layout.root = c.root;
        const ByteVec dll = write_pe_library(layout);
        if (c.reason) {
            EXPECT_EQ(reason_of(dll), c.reason) << c.what;
        } else {
            expect_payload_animation(parse_glide_splash_dll(dll), payload, c.what);
        }
    }
}

TEST(SplashPe, HeaderCases) {
    const ByteVec good = write_splash_library(minimal_anim_payload().bytes());
    struct Case {
        const char* what;
        std::function<ByteVec()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [] { return ByteVec{}; }, "missing DOS header"},
        {"not MZ", [&] { ByteVec b = good; b[0] = 'Z'; return b; }, "missing DOS header"},
        {"63 bytes", [&] { return ByteVec(good.begin(), good.begin() + 63); }, "truncated data"},
        {"no PE signature", [&] { ByteVec b = good; b[0x81] = 'X'; return b; }, "missing PE header"},
        {"PE offset past the end", [&] { ByteVec b = good; patch_u32le(b, 60, 0xFFFFFFFFu); return b; }, "missing PE header"},
        {"cut after the signature", [&] { return ByteVec(good.begin(), good.begin() + 0x80 + 10); }, "unsupported PE optional header"},
        {"PE32+", [] { PeFields s; s.magic = 0x20B; s.root = {res_dir("ANIM", {res_dir(101, {res_data(0, {1})})})}; return write_pe_library(s); },
         "unsupported PE optional header"},
        {"short optional header", [] { PeFields s; s.optional_size = 119; return write_pe_library(s); }, "unsupported PE optional header"},
        {"section table past the end", [&] { ByteVec b = good; b[0x80 + 6] = 0x40; b[0x80 + 7] = 0; patch_u32le(b, 0x80 + 24 + 112, 0x7FFFFFF0u); return b; },
         "truncated data"},
        {"resource cut", [&] { return ByteVec(good.begin(), good.end() - 8); }, "truncated data"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_of(c.make()), c.reason) << c.what;
}

// A resource section written by hand in which entries share subdirectories: `types`
// root entries named ANIM all lead to one directory of `names` entries with id 101,
// which all lead to one language directory of `languages` data entries.
ByteVec shared_tree(std::uint16_t types, std::uint16_t names, std::uint16_t languages, const ByteVec& payload) {
    const std::uint32_t va = PeFields{}.section_va;
    const std::uint32_t name_at = 16 + 8u * types;
    const std::uint32_t names_at = name_at + 12;
    const std::uint32_t languages_at = names_at + 16 + 8u * names;
    const std::uint32_t data_at = languages_at + 16 + 8u * languages;
    ByteVec out;
    auto directory_head = [&](std::uint16_t named, std::uint16_t ids) {
        out.resize(out.size() + 12, 0);
        put_u16le(out, named);
        put_u16le(out, ids);
    };
    directory_head(types, 0);
    for (std::uint16_t i = 0; i < types; ++i) {
        put_u32le(out, name_at | 0x80000000u);
        put_u32le(out, names_at | 0x80000000u);
    }
    put_u16le(out, 4);
    for (char c : std::string("ANIM")) put_u16le(out, std::uint8_t(c));
    put_u16le(out, 0);
    directory_head(0, names);
    for (std::uint16_t i = 0; i < names; ++i) {
        put_u32le(out, 101);
        put_u32le(out, languages_at | 0x80000000u);
    }
    directory_head(0, languages);
    for (std::uint16_t i = 0; i < languages; ++i) {
        put_u32le(out, 1033);
        put_u32le(out, data_at);
    }
    put_u32le(out, va + data_at + 16);
    put_u32le(out, std::uint32_t(payload.size()));
    put_u32le(out, 0);
    put_u32le(out, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

TEST(SplashPe, SharedSubdirectoriesCountOnceEachTimeTheyAreReached) {
    const ByteVec payload = minimal_anim_payload().bytes();
    struct Case {
        const char* what;
        std::uint16_t types, names, languages;
        const char* reason;  // nullptr: parses
    };
    const Case cases[] = {
        {"one path", 1, 1, 1, nullptr},
        {"two ANIM types reach one resource", 2, 1, 1, "missing or ambiguous ANIM/101 resource"},
        {"two 101 entries reach one language", 1, 2, 1, "missing or ambiguous ANIM/101 resource"},
        // Every path ends in an empty language directory: tens of thousands of entries
        // at two levels, which must not cost their product.
        {"many shared paths to nothing", 65535, 65535, 0, "missing or ambiguous ANIM/101 resource"},
    };
    for (const Case& c : cases) {
        PeFields layout;
        layout.raw_resources = shared_tree(c.types, c.names, c.languages, payload);
        const ByteVec dll = write_pe_library(layout);
        if (c.reason) {
            EXPECT_EQ(reason_of(dll), c.reason) << c.what;
        } else {
            expect_payload_animation(parse_glide_splash_dll(dll), payload, c.what);
        }
    }
}

TEST(SplashPe, OverlappingDirectoriesAreRefused) {
    // 200 ANIM types lead to directories 8 bytes apart in one run of entries, each
    // claiming the next 1000 entries: few bytes, but 200000 entries to walk.
    constexpr std::uint32_t kTypes = 200, kClaimed = 1000;
    const std::uint32_t name_at = 16 + 8 * kTypes;
    const std::uint32_t run_at = name_at + 12;
    ByteVec rsrc(12, 0);
    put_u16le(rsrc, kTypes);
    put_u16le(rsrc, 0);
    for (std::uint32_t i = 0; i < kTypes; ++i) {
        put_u32le(rsrc, name_at | 0x80000000u);
        put_u32le(rsrc, (run_at + 8 * i) | 0x80000000u);
    }
    put_u16le(rsrc, 4);
    for (char c : std::string("ANIM")) put_u16le(rsrc, std::uint8_t(c));
    put_u16le(rsrc, 0);
    // Each 8-byte entry (id 100, offset word) doubles as the second half of a directory
    // head whose id count is the offset word's high half.
    for (std::uint32_t i = 0; i < kTypes + kClaimed + 2; ++i) {
        put_u32le(rsrc, 100);
        put_u32le(rsrc, kClaimed << 16);
    }
    PeFields layout;
    layout.raw_resources = rsrc;
    EXPECT_EQ(reason_of(write_pe_library(layout)), "unexpected resource nesting");
}

TEST(SplashPe, RvaMapping) {
    // A data entry whose range ends one byte past the section's raw data.
    const ByteVec payload = minimal_anim_payload().bytes();
    PeFields layout;
    ResNode data = res_data(1033, payload);
    layout.root = {res_dir("ANIM", {res_dir(101, {data})})};
    ByteVec dll = write_pe_library(layout);
    PeFields longer = layout;
    longer.root[0].children[0].children[0].size_override = std::int64_t(payload.size()) + 1;
    // The payload is the last thing in the section and is a multiple of 4 long, so one more byte leaves the section.
    ASSERT_EQ(payload.size() % 4, 0u);
    EXPECT_EQ(reason_of(write_pe_library(longer)), "resource RVA is outside initialized sections");

    PeFields with_empty = layout;
    with_empty.extra_empty_section = true;  // looked at first, holds nothing
    expect_payload_animation(parse_glide_splash_dll(write_pe_library(with_empty)), payload, "empty section first");

    const PeSections sections{dll, 0x80 + 24 + 224, 1};
    EXPECT_EQ(*pe_rva_to_offset(sections, 0x1000, 16), 0x400u);
    EXPECT_EQ(*pe_rva_to_offset(sections, 0x1004, 0), 0x404u);
    EXPECT_EQ(pe_rva_to_offset(sections, 0xFFF, 1).error().message(),
              "Windows Glide splash: resource RVA is outside initialized sections");
    EXPECT_EQ(pe_read_u32_at(dll, dll.size() - 3).error().message(), "Windows Glide splash: truncated data");
    EXPECT_EQ(pe_read_u32_at(dll, UINT64_MAX - 1).error().message(), "Windows Glide splash: range overflow");
    EXPECT_EQ(*pe_read_u32_at(dll, 60), 0x80u);

    const ByteVec dir = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0x80, 2, 0, 0, 0, 101, 0, 0, 0, 8, 0, 0, 0x80};
    auto entries = pe_resource_directory(dir, 0);
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(*entries, (std::vector<PeDirectoryEntry>{{0x80000001u, 2}, {101, 0x80000008u}}));
    EXPECT_EQ(pe_resource_directory(ByteVec(dir.begin(), dir.end() - 1), 0).error().message(),
              "Windows Glide splash: truncated data");
}

}  // namespace
