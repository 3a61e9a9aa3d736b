// labels: json tool
#include "session/document.hpp"

#include <gtest/gtest.h>

#include "fixtures/tools.hpp"

namespace json = kelva_base::json;
namespace doc = kelva_session::document;

namespace {
struct Tiny {
    std::uint32_t version = 1;
    std::vector<std::string> names;
};
}  // namespace

template <>
struct json::Record<Tiny> {
    static constexpr std::string_view name = "Tiny";
    static constexpr auto fields = std::make_tuple(field("version", &Tiny::version), field("names", &Tiny::names));
};

TEST(SessionDocumentB3sum, DigestLineMatchesTheIndependentTool) {
    KELVA_REQUIRE_TOOL("b3sum");
    Tiny t;
    for (int i = 0; i < 500; ++i) t.names.push_back("name \xC3\xA9 " + std::to_string(i));
    auto d = doc::encode_session_document(t);
    ASSERT_TRUE(d);
    kelva_fixtures::TempDir dir;
    kelva_fixtures::write_file(dir / "payload.json", d->substr(81));
    auto r = kelva_fixtures::run_command({"b3sum", "--no-names", (dir / "payload.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, d->substr(16, 64) + "\n");
}
