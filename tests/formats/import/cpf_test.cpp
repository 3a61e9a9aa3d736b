// labels: console
#include "formats/import/cpf.hpp"

#include <gtest/gtest.h>

#include "fixtures/cpf_writer.hpp"

using namespace olvex::import::cpf;

TEST(Cpf, SizesAndSignature) {
    for (std::size_t size : {0u, 39u, 41u}) {
        auto bytes = kelva_fixtures::cpf_file();
        bytes.resize(size, 0);
        auto result = parse_cpf(bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().display(),
                  "Parse error: CPF file must be exactly 40 bytes, got " + std::to_string(size));
    }
    kelva_fixtures::CpfFields fields;
    fields.signature = "2.1";
    EXPECT_EQ(parse_cpf(kelva_fixtures::cpf_file(fields)).error().display(), "Parse error: CPF signature must be 2.0");
    EXPECT_EQ(kelva_fixtures::cpf_file().size(), 40u);
    EXPECT_EQ(parse_cpf(kelva_fixtures::cpf_file()).value(), ConsolePreferences{});
}

TEST(Cpf, FieldsAtTheirOffsetsRoundTrip) {
    kelva_fixtures::CpfFields f;
    f.font = 1;
    f.shadow = 0xdeadbeef;
    f.colors = {1, 2, 3, 99};
    f.hex_lines = -5;
    f.paper_disabled = 7;
    f.background = 0xab;
    f.screen_limit = 300 * 256;
    const auto bytes = kelva_fixtures::cpf_file(f);
    const auto prefs = parse_cpf(bytes).value();
    EXPECT_EQ(prefs.font, 1u);
    EXPECT_EQ(prefs.shadow, 0xdeadbeefu);
    EXPECT_EQ(prefs.colors, (std::array<std::uint32_t, 4>{1, 2, 3, 99}));
    EXPECT_EQ(prefs.hex_lines, -5);
    EXPECT_EQ(prefs.paper_disabled, 7u);
    EXPECT_EQ(prefs.background, 0xab);
    EXPECT_EQ(prefs.screen_limit, 300 * 256);
    const auto written = cpf_bytes(prefs);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), bytes);
}
