// labels: models
#include "formats/import/splash_le.hpp"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "fixtures/splash_le_writer.hpp"

namespace {

using namespace olvex::import::glide_splash;
using namespace kelva_fixtures;

void put_f32(ByteVec& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    patch_u32le(b, at, bits);
}

std::string reason_of(const ByteVec& exe) {
    auto result = parse_glide_splash(exe);
    EXPECT_FALSE(result.ok());
    if (result.ok()) return {};
    EXPECT_EQ(result.error().kind(), olvex::OlvexError::Kind::Parse);
    const std::string message = result.error().message();
    EXPECT_EQ(message.rfind("Glide splash: ", 0), 0u) << message;
    return message.substr(std::min<std::size_t>(message.size(), 14));
}

TEST(SplashLe, ReadsTheSplash) {
    const SplashImage image = build_splash_image();
    auto splash = parse_glide_splash(write_splash_executable(image.bytes));
    ASSERT_TRUE(splash.ok()) << splash.error().message();
    ASSERT_EQ(splash->meshes[1].vertices.size(), 1694u);
    ASSERT_EQ(splash->meshes[2].faces.size(), 32u);
    EXPECT_EQ(splash->meshes[0].vertices.size(), 68u);
    EXPECT_EQ(splash->meshes[1].vertices[7], (SplashVertex{{1, 7, 0.5f}, {0, 0, 1}, {7, 0.25f}}));
    EXPECT_EQ(splash->meshes[2].faces[33 % 32], (SplashFace{{1, 2, 3}, 1, 1}));
    EXPECT_EQ(splash->meshes[0].faces[99], (SplashFace{{31, 32, 33}, 4, 3}));
    ASSERT_EQ(splash->frames.size(), 75u);
    EXPECT_EQ(splash->frames[74].transforms[2][15], 7400.0f + 32 + 15);
    EXPECT_EQ(splash->frames[0].transforms[0][0], 0.0f);
    // Intensity textures.
    const SplashTexture& t1 = splash->textures[1];
    EXPECT_EQ(t1.width, 32u);
    EXPECT_EQ(t1.height, 32u);
    ASSERT_EQ(t1.rgba.size(), 32u * 32u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(t1.rgba.begin() + 4 * 200, t1.rgba.begin() + 4 * 201),
              (std::vector<std::uint8_t>{200, 200, 200, 255}));
    EXPECT_EQ(splash->textures[2].width, 64u);
    EXPECT_EQ(splash->textures[2].height, 32u);
    // Colour texture: texel 0x5A with Y[5] = 80 and zero I and Q.
    EXPECT_EQ(std::vector<std::uint8_t>(splash->textures[0].rgba.begin() + 4 * 0x5A,
                                        splash->textures[0].rgba.begin() + 4 * 0x5A + 4),
              (std::vector<std::uint8_t>{80, 80, 80, 255}));
}

TEST(SplashLe, ColourTableEntriesAreNineBitSignedAndClamped) {
    SplashImage image = build_splash_image();
    const std::size_t h = image.textures[0];
    // Texel 0x5A uses Y[5], I row 2 and Q row 2 (rows of three 16-bit entries at H + 40 and H + 64).
    auto i_entry = [&](int row, int k) { return h + 40 + 2 * (3 * row + k); };
    auto q_entry = [&](int row, int k) { return h + 64 + 2 * (3 * row + k); };
    image.bytes[i_entry(2, 0)] = 0xFF, image.bytes[i_entry(2, 0) + 1] = 0x01;  // 0x1FF: -1
    image.bytes[i_entry(2, 1)] = 0x00, image.bytes[i_entry(2, 1) + 1] = 0x01;  // 0x100: -256
    image.bytes[q_entry(2, 2)] = 0xFF, image.bytes[q_entry(2, 2) + 1] = 0xFE;  // 0xFEFF: only 0x0FF counts, +255
    image.bytes[q_entry(1, 0)] = 0x05;  // row 1 is not used by 0x5A
    auto splash = parse_glide_splash(write_splash_executable(image.bytes));
    ASSERT_TRUE(splash.ok()) << splash.error().message();
    const auto& rgba = splash->textures[0].rgba;
    EXPECT_EQ(rgba[4 * 0x5A + 0], 79);   // 80 - 1
    EXPECT_EQ(rgba[4 * 0x5A + 1], 0);    // 80 - 256, clamped
    EXPECT_EQ(rgba[4 * 0x5A + 2], 255);  // 80 + 255, clamped
    EXPECT_EQ(rgba[4 * 0x5A + 3], 255);
    EXPECT_EQ(rgba[4 * 0x59 + 0], 84);  // 0x59 uses I row 2 (-1) and Q row 1 (+5)
}

TEST(SplashLe, ExecutableHeaderFailures) {
    const ByteVec good = write_splash_executable(build_splash_image().bytes);
    struct Case {
        const char* what;
        std::function<ByteVec()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"one byte", [] { return ByteVec{'M'}; }, "truncated data"},
        {"ZM", [&] { ByteVec b = good; b[0] = 'Z', b[1] = 'M'; return b; }, "missing DOS header"},
        {"63 bytes", [&] { return ByteVec(good.begin(), good.begin() + 63); }, "truncated data"},
        {"header offset past the end", [&] { ByteVec b(good.begin(), good.begin() + 66); return b; }, "truncated data"},
        {"byte order 1", [&] { ByteVec b = good; b[64 + 2] = 1; return b; }, "unsupported executable header"},
        {"not LE", [&] { ByteVec b = good; b[64 + 1] = 'X'; return b; }, "unsupported executable header"},
        {"page size 8192", [&] { ByteVec b = good; patch_u32le(b, 64 + 40, 8192); return b; },
         "unsupported LE object/page layout"},
        {"no objects", [&] { ByteVec b = good; patch_u32le(b, 64 + 68, 0); return b; }, "unsupported LE object/page layout"},
        {"65 objects", [&] { ByteVec b = good; patch_u32le(b, 64 + 68, 65); return b; },
         "unsupported LE object/page layout"},
        {"header cut", [&] { return ByteVec(good.begin(), good.begin() + 64 + 100); }, "truncated data"},
        {"object table overflows", [&] { ByteVec b = good; patch_u32le(b, 64 + 64, 0xFFFFFFF0u); return b; },
         "truncated data"},
        {"pages cut", [&] { return ByteVec(good.begin(), good.end() - 10); }, "truncated data"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_of(c.make()), c.reason) << c.what;
}

TEST(SplashLe, ObjectAndPageFailures) {
    const ByteVec image = build_splash_image().bytes;
    struct Case {
        const char* what;
        std::function<LeFields()> make;
        const char* reason;
    };
    auto one = [&](LeObject o) {
        LeFields s;
        s.objects.push_back(std::move(o));
        return s;
    };
    const Case cases[] = {
        {"read-only object holding the table", [&] { return one(LeObject{0x1, 0, image}); },
         "unsupported or ambiguous splash object"},
        {"two objects holding the table", [&] {
             // An object before the last one stores whole pages, so its size is rounded up.
             LeFields s = one(LeObject{0x2, std::uint32_t((image.size() + 4095) / 4096 * 4096), image});
             s.objects.push_back(LeObject{0x2, 0, image});
             return s;
         }, "unsupported or ambiguous splash object"},
        {"one object holding it twice", [&] {
             ByteVec twice = image;
             twice.insert(twice.end(), image.begin() + 16, image.begin() + 64);
             return one(LeObject{0x2, 0, twice});
         }, "unsupported or ambiguous splash object"},
        {"too large", [&] { return one(LeObject{0x2, 8u * 1024 * 1024 + 1, image}); }, "data object is too large"},
        {"first page index 0", [&] { LeObject o{0x2, 0, image}; o.first_page_override = 0; return one(o); },
         "invalid data-object page range"},
        {"more pages than the size needs", [&] {
             LeObject o{0x2, 4096, ByteVec(8192, 0)};
             return one(o);
         }, "invalid data-object page range"},
        {"encoded page", [&] { LeObject o{0x2, 0, image}; o.page_type = 1; return one(o); },
         "unsupported encoded LE page"},
        {"last page longer than a page", [&] { LeFields s = one(LeObject{0x2, 0, image}); s.last_page_bytes_override = 4097; return s; },
         "invalid LE page size"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_of(write_le_executable(c.make())), c.reason) << c.what;

    // Page number 0 in the page table.
    ByteVec exe = write_splash_executable(image);
    const std::uint32_t page_table = 64 + 196 + 24;
    exe[page_table] = exe[page_table + 1] = exe[page_table + 2] = 0;
    EXPECT_EQ(reason_of(exe), "invalid LE file-page number");
}

TEST(SplashLe, WorkIsBoundedByWhatTheFileHolds) {
    // 64 objects that declare the largest size but hold no page: nothing is filled or searched.
    LeFields empty;
    for (int i = 0; i < 64; ++i) {
        LeObject o{0x2, kMaxDataObject, {}};
        o.first_page_override = 1;
        empty.objects.push_back(o);
    }
    const ByteVec small = write_le_executable(empty);
    EXPECT_LT(small.size(), 2048u);
    struct rusage before {}, after {};
    ::getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(reason_of(small), "unsupported or ambiguous splash object");
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in KiB; filling the declared sizes took 512 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);

    // Two objects naming the same file pages would load them twice.
    const ByteVec image = build_splash_image().bytes;
    LeFields shared;
    shared.objects.push_back(LeObject{0x2, std::uint32_t((image.size() + 4095) / 4096 * 4096), image});
    LeObject again{0x2, std::uint32_t((image.size() + 4095) / 4096 * 4096), {}};
    again.first_page_override = 1;
    again.page_count_override = static_cast<long long>((image.size() + 4095) / 4096);
    shared.objects.push_back(again);
    EXPECT_EQ(reason_of(write_le_executable(shared)), "LE pages hold more than the file");
}

TEST(SplashLe, ShortLastPage) {
    // Virtual size 5000 with two pages: the second must be the module's last page with at most 904 bytes.
    ByteVec small(5000, 0);
    LeFields padded;
    padded.objects.push_back(LeObject{0x2, 5000, small});
    padded.pad_last_page = true;
    EXPECT_EQ(reason_of(write_le_executable(padded)), "invalid LE page size");
    LeFields exact = padded;
    exact.pad_last_page = false;  // last page of 904 bytes: loads, but holds no splash
    EXPECT_EQ(reason_of(write_le_executable(exact)), "unsupported or ambiguous splash object");
    LeFields not_last = exact;
    not_last.objects.push_back(LeObject{0x1, 0, ByteVec(100, 0)});  // now a later page is the module's last
    EXPECT_EQ(reason_of(write_le_executable(not_last)), "invalid LE page size");
}

TEST(SplashLe, ReadOnlyObjectsAreNotLoaded) {
    // A read-only object with a broken page table entry is passed over; the writable one is read.
    LeFields layout;
    LeObject readonly{0x1, 0, build_splash_image().bytes};
    readonly.page_type = 3;
    layout.objects = {readonly, LeObject{0x2, 0, build_splash_image().bytes}};
    EXPECT_TRUE(parse_glide_splash(write_le_executable(layout)).ok());
}

TEST(SplashLe, TableAndContentFailures) {
    struct Case {
        const char* what;
        std::function<void(SplashImage&)> damage;
        const char* reason;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"face count", [](SplashImage& s) { patch_u32le(s.bytes, s.table + 40, 1607); }, "unsupported splash mesh/frame counts"},
        {"frame count", [](SplashImage& s) { patch_u32le(s.bytes, s.table + 48, 74); }, "unsupported splash mesh/frame counts"},
        {"vertex infinity", [&](SplashImage& s) { put_f32(s.bytes, s.vertices[1] + 32 * 5 + 4, inf); },
         "non-finite geometry or transform"},
        {"uv NaN", [&](SplashImage& s) { put_f32(s.bytes, s.vertices[2] + 28, std::nanf("")); },
         "non-finite geometry or transform"},
        {"frame NaN", [&](SplashImage& s) { put_f32(s.bytes, s.table + 52 + 192 * 74 + 64 * 2 + 60, std::nanf("")); },
         "non-finite geometry or transform"},
        {"material 5", [](SplashImage& s) { patch_u32le(s.bytes, s.faces[0] + 12, 5); },
         "invalid face index, material, or edge flags"},
        {"edge flags 8", [](SplashImage& s) { patch_u32le(s.bytes, s.faces[1] + 20 * 3 + 16, 8); },
         "invalid face index, material, or edge flags"},
        {"index equal to the vertex count", [](SplashImage& s) { patch_u32le(s.bytes, s.faces[2] + 8, 34); },
         "invalid face index, material, or edge flags"},
        {"vertices outside the image", [](SplashImage& s) { patch_u32le(s.bytes, s.table, 0xFFFFFFF0u); },
         "truncated data"},
        {"texture header missing", [](SplashImage& s) { patch_u32le(s.bytes, s.textures[1] + 20, 4); },
         "unsupported data-table layout"},
        {"texture header repeated", [](SplashImage& s) {
             std::copy(s.bytes.begin() + s.textures[2], s.bytes.begin() + s.textures[2] + 24, s.bytes.begin() + s.textures[0] + 1056 + 100);
         }, "ambiguous data-table layout"},
        {"mip chain below the top level", [](SplashImage& s) { patch_u32le(s.bytes, s.textures[2] + 1052, 64 * 32 - 1); },
         "invalid texture mip-chain size"},
        {"mip chain above 65536", [](SplashImage& s) { patch_u32le(s.bytes, s.textures[1] + 1052, 65537); },
         "invalid texture mip-chain size"},
        {"texels past the image", [](SplashImage& s) { patch_u32le(s.bytes, s.textures[2] + 1052, 64 * 32 + 9); },
         "truncated data"},
    };
    for (const Case& c : cases) {
        SplashImage image = build_splash_image();
        c.damage(image);
        EXPECT_EQ(reason_of(write_splash_executable(image.bytes)), c.reason) << c.what;
    }
    // Negative zero is finite.
    SplashImage image = build_splash_image();
    put_f32(image.bytes, image.vertices[0], -0.0f);
    EXPECT_TRUE(parse_glide_splash(write_splash_executable(image.bytes)).ok());
}

TEST(SplashLe, SignatureTooCloseToTheStart) {
    ByteVec image(64, 0);
    for (int j = 0; j < 3; ++j) patch_u32le(image, 4 + 4 * j, std::array<std::uint32_t, 3>{68, 1694, 34}[j]);
    EXPECT_EQ(reason_of(write_splash_executable(image)), "invalid mesh-table location");
    // At offset 12 the table starts at 0: the location is accepted and the counts are checked.
    ByteVec at12(64, 0);
    for (int j = 0; j < 3; ++j) patch_u32le(at12, 12 + 4 * j, std::array<std::uint32_t, 3>{68, 1694, 34}[j]);
    EXPECT_EQ(reason_of(write_splash_executable(at12)), "unsupported splash mesh/frame counts");
}

}  // namespace
