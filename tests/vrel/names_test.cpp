// labels: vm
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "vrel/attributes.hpp"
#include "vrel/names.hpp"

namespace kelva_vrel {
namespace {

TEST(NameTables, FunctionLookupsFoldAsciiCaseOnly) {
    struct Case {
        std::string name;
        std::uint16_t id;
    };
    const Case cases[] = {
        {"sRotate", 1},          {"SROTATE", 1},         {"srotate", 1},
        {"NullFunction", 0},     {"MenuEnd", 372},       {"ResetAllAction", 135},
        {"SendMessage", 255},    {"", kNoFunction},      {"sRotate ", kNoFunction},
        {"sRotate1", kNoFunction}, {"sRotat", kNoFunction}, {"sRot\xc1te", kNoFunction},
        // Folding touches letters only: '@' (0x40) is not '`' (0x60) and not a letter.
        {"s@otate", kNoFunction},
    };
    for (const auto& c : cases) EXPECT_EQ(function_id_by_name(c.name), c.id) << c.name;
}

TEST(NameTables, ReferenceLookups) {
    struct Case {
        std::string name;
        std::uint8_t id;
    };
    const Case cases[] = {
        {"pos.vx", 18},      {"POS.VX", 18},          {"task[5]", 144},    {"size.msize.vz", 225},
        {"address", 0},      {"pos_vx", kNoReference}, {"", kNoReference}, {"pos.vx ", kNoReference},
        {"TASK[5]", 144},    {"task[6]", kNoReference}, {"pos.v\xd8", kNoReference},
    };
    for (const auto& c : cases) EXPECT_EQ(reference_id_by_name(c.name), c.id) << c.name;
}

TEST(NameTables, EveryNameFindsItsOwnPositionAndShowsInTableCase) {
    auto functions = function_names();
    ASSERT_EQ(functions.size(), 373u);
    for (std::size_t i = 0; i < functions.size(); ++i) {
        std::string upper(functions[i]);
        for (auto& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        EXPECT_EQ(function_id_by_name(upper), i) << functions[i];
    }
    auto references = reference_names();
    ASSERT_EQ(references.size(), 226u);
    for (std::size_t i = 0; i < references.size(); ++i) EXPECT_EQ(reference_id_by_name(references[i]), i);
    EXPECT_EQ(fmt::format("{}", FunctionId{28}), "lookKelva");
    EXPECT_EQ(fmt::format("{}", ReferenceId{18}), "pos.vx");
}

TEST(ActorAttributes, OnlyExactly256BytesConvert) {
    auto zeros = actor_attributes_from_vec(std::vector<std::uint8_t>(256, 0));
    ASSERT_TRUE(zeros.ok());
    EXPECT_EQ(actor_attributes_to_vec(*zeros), std::vector<std::uint8_t>(256, 0));

    std::vector<std::uint8_t> ramp(256);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(255 - i);
    auto read = actor_attributes_from_vec(ramp);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(actor_attributes_to_vec(*read), ramp);

    for (std::size_t n : {255u, 257u, 0u}) {
        auto bad = actor_attributes_from_vec(std::vector<std::uint8_t>(n, 1));
        ASSERT_FALSE(bad.ok());
        EXPECT_EQ(bad.error().message(), fmt::format("actor attributes: expected 256 bytes, found {}", n));
    }
}

}  // namespace
}  // namespace kelva_vrel
