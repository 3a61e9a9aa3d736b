// labels: models
#include "formats/import/rob.hpp"

#include <gtest/gtest.h>

#include "fixtures/rob_writer.hpp"
#include "fixtures/tools.hpp"

namespace {

using namespace olvex::import::rob;
using namespace kelva_fixtures;

ByteVec small_model() {
    SimpleModel layout;
    layout.vertices = {{256, 0, 0}, {0, 256, 0}, {0, 0, 256}};
    layout.faces = {FaceFields{0, 0xFFF00100u, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}};
    return write_simple_model(layout);
}

TEST(Rob, EmptyArchiveWithoutWarnings) {
    const ByteVec bytes = write_rob(RobFields{});
    ASSERT_EQ(bytes.size(), 24u);
    std::vector<RobWarning> warnings;
    auto archive = parse_rob(bytes, &warnings);
    ASSERT_TRUE(archive.ok()) << archive.error().message();
    EXPECT_TRUE(archive->segments.empty());
    EXPECT_EQ(archive->payload_size, 0u);
    EXPECT_TRUE(warnings.empty());
}

TEST(Rob, WarningsKeepTheArchiveReadable) {
    struct Case {
        const char* what;
        RobFields layout;
        std::vector<RobWarning> warnings;
    };
    RobFields payload;
    payload.payload_size_override = 4;
    RobFields trailing;
    trailing.trailing = {1, 2};
    RobFields no_end;
    no_end.write_end = false;
    no_end.payload_size_override = 0;
    const Case cases[] = {
        {"payload size", payload,
         {{"olvex::import::rob::parser", "ROB payload_size 4 does not match expected 0 (file_size 24 - 24)"}}},
        {"bytes after the end marker", trailing, {{"olvex::import::rob", "2 bytes remaining unparsed"}}},
        {"end marker missing", no_end, {{"olvex::import::rob::parser", "END marker not found at end of file"}}},
    };
    for (const Case& c : cases) {
        std::vector<RobWarning> warnings;
        auto archive = parse_rob(write_rob(c.layout), &warnings);
        ASSERT_TRUE(archive.ok()) << c.what;
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

TEST(Rob, MissingMagicsAreReadInPlace) {
    RobFields layout;
    layout.write_oarc = false;
    layout.write_oard = false;
    layout.archive_word = 0x01020304;
    std::vector<RobWarning> warnings;
    auto archive = parse_rob(write_rob(layout), &warnings);
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(archive->archive_word, 0x01020304u);  // read from offset 0, big-endian
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].message, "OARC header not found where expected");
    EXPECT_EQ(warnings[1].message, "OARD header not found where expected");
}

TEST(Rob, SegmentsTheirDataAndNames) {
    RobFields layout;
    layout.archive_word = 7;
    RobSegmentFields model{"crate1", 0, small_model()};
    model.word20 = 0xA0B0C0D0;
    model.attribute16 = 9;
    RobSegmentFields no_data{"BOX", 512, {}, 100};  // the size says 100, but no data follows
    RobSegmentFields other{"light", 3, {1, 2, 3}};
    RobSegmentFields empty_model{"empty", 0, {}};
    layout.segments = {model, no_data, other, empty_model};
    std::vector<RobWarning> warnings;
    auto archive = parse_rob(write_rob(layout), &warnings);
    ASSERT_TRUE(archive.ok()) << archive.error().message();
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(archive->segments.size(), 4u);
    const auto& s = archive->segments;
    EXPECT_EQ(segment_name(s[0]), "crate1");
    EXPECT_EQ(s[0].word20, 0xA0B0C0D0u);
    EXPECT_EQ(s[0].attribute16, 9);
    EXPECT_EQ(s[0].data, model.data);
    EXPECT_EQ(segment_name(s[1]), "BOX");
    EXPECT_EQ(s[1].data_size, 100u);
    EXPECT_TRUE(s[1].data.empty());
    EXPECT_EQ(s[2].data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(archive->archive_word, 7u);
    EXPECT_EQ(archive->segment_count, 4u);

    ASSERT_TRUE(segment_model(s[0]).ok());
    EXPECT_EQ(segment_model(s[0])->vertices.size(), 3u);
    for (int i : {1, 2, 3}) {
        auto refused = segment_model(s[i]);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message(), "Segment does not contain embedded 3D data");
    }
}

TEST(Rob, NameTextTrimsNulsAtBothEndsOnly) {
    RobSegment segment;
    const std::uint8_t name[8] = {0, 'a', 0, 'b', 0xFF, 0, 0, 0};
    std::copy(std::begin(name), std::end(name), segment.name.begin());
    EXPECT_EQ(segment_name(segment), std::string("a\0b\xEF\xBF\xBD", 6));
}

TEST(Rob, TruncatedInputFails) {
    RobFields layout;
    layout.segments = {RobSegmentFields{"a", 0, small_model()}};
    ByteVec whole = write_rob(layout);
    struct Case {
        const char* what;
        ByteVec bytes;
    };
    ByteVec header_only(whole.begin(), whole.begin() + 16);
    ByteVec inside_header(whole.begin(), whole.begin() + 20 + 40);
    ByteVec inside_data(whole.begin(), whole.begin() + 20 + 80 + 10);
    RobFields more;
    more.segment_count_override = 2;
    more.segments = layout.segments;
    for (const Case& c : {Case{"16 bytes", header_only}, Case{"inside a segment header", inside_header},
                          Case{"inside segment data", inside_data}, Case{"fewer segments than counted", write_rob(more)}}) {
        auto archive = parse_rob(c.bytes);
        ASSERT_FALSE(archive.ok()) << c.what;
        EXPECT_EQ(archive.error().message().rfind("Failed to parse ROB file: ", 0), 0u) << c.what;
    }
}

TEST(Rob, ModelsOfAnArchiveSkipBrokenOnes) {
    RobFields layout;
    layout.segments = {RobSegmentFields{"good", 0, small_model()}, RobSegmentFields{"bad", 0, ByteVec(10, 1)},
                     RobSegmentFields{"skip", 5, small_model()}, RobSegmentFields{"also", 0, small_model()}};
    std::vector<RobWarning> warnings;
    auto result = parse_rob_with_models(write_rob(layout), &warnings);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->models.size(), 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].target, "olvex::import::rob");
    EXPECT_EQ(warnings[0].message.rfind("Failed to parse embedded 3D data in segment 'bad': Parse error: Failed to "
                                        "parse 3D model file: ",
                                        0),
              0u)
        << warnings[0].message;
}

TEST(Rob, IndexesFromBytesAndFiles) {
    RobFields first;
    first.segments = {RobSegmentFields{"crate1", 0, small_model()}, RobSegmentFields{"note", 512, {}, 4},
                      RobSegmentFields{"Box", 0, small_model()}, RobSegmentFields{"nodata", 0, {}}};
    RobFields second;
    second.segments = {RobSegmentFields{"tree", 0, small_model()}};
    TempDir dir;
    write_file(dir / "second.rob", std::string(reinterpret_cast<const char*>(write_rob(second).data()),
                                               write_rob(second).size()));

    auto index = rob_index_from_source(RobSource{write_rob(first)});
    ASSERT_TRUE(index.has_value());
    ASSERT_EQ(index->size(), 2u);
    EXPECT_EQ((*index)[0].name, "CRATE1");
    EXPECT_EQ((*index)[1].name, "BOX");

    EXPECT_FALSE(rob_index_from_source(RobSource{dir / "missing.rob"}).has_value());
    // A path that cannot be read as a file is no index either.
    EXPECT_FALSE(rob_index_from_source(RobSource{dir.path()}).has_value());
    EXPECT_FALSE(rob_index_from_source(RobSource{ByteVec(5, 0)}).has_value());

    std::vector<RobIndexEntry> all;
    collect_rob_indexes({RobSource{write_rob(first)}, RobSource{dir / "missing.rob"}, RobSource{dir / "second.rob"}},
                        all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].name, "TREE");
    EXPECT_EQ(all[2].segment.data, small_model());
}

}  // namespace
