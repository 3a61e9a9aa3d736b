// labels: formats ini
#include "formats/import/error.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"

using kelva_base::json::Error;
using olvex::OlvexError;

TEST(OlvexError, DisplayDiagnosticAndCause) {
    struct Case {
        OlvexError error;
        const char* display;
        const char* diagnostic;
        bool has_cause;
    };
    const Case cases[] = {
        {OlvexError::parse("bad header"), "Parse error: bad header", "Parse(bad header)", false},
        {OlvexError::conversion("No mappable glyphs provided"), "Conversion error: No mappable glyphs provided",
         "Conversion(No mappable glyphs provided)", false},
        {OlvexError::serialize(Error("trailing comma", 0, 0).to_error()), "JSON serialization error: trailing comma",
         "Serialize(trailing comma)", true},
        {OlvexError::serialize(Error("trailing comma", 3, 7).to_error()),
         "JSON serialization error: trailing comma at line 3 column 7", "Serialize(trailing comma at line 3 column 7)",
         true},
        {OlvexError::gltf("no buffers"), "GLTF error: no buffers", "Gltf(no buffers)", true},
        {OlvexError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
         "I/O error: No such file or directory", "Io(No such file or directory)", true},
        {OlvexError::file("/games/saltmere/MAPS/A.KVX", "permission denied"),
         "File operation error on '/games/saltmere/MAPS/A.KVX': permission denied",
         "File { path: /games/saltmere/MAPS/A.KVX, message: permission denied }", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(c.error.diagnostic(), c.diagnostic);
        EXPECT_EQ(c.error.cause().has_value(), c.has_cause) << c.display;
    }
}

TEST(OlvexError, KindsKeepTheirOrderAndFileCarriesItsPath) {
    EXPECT_EQ(static_cast<int>(OlvexError::parse("x").kind()), 1);
    EXPECT_EQ(static_cast<int>(OlvexError::conversion("x").kind()), 4);
    const OlvexError file = OlvexError::file("maps/a.kvx", "gone");
    EXPECT_EQ(static_cast<int>(file.kind()), 5);
    EXPECT_EQ(file.path(), "maps/a.kvx");
    EXPECT_EQ(file.message(), "gone");
    EXPECT_TRUE(OlvexError::parse("x").path().empty());
    EXPECT_EQ(file.to_error().message(), "File operation error on 'maps/a.kvx': gone");
}

TEST(OlvexError, ConversionKeepsTextKindCauseAndPosition) {
    struct Case {
        OlvexError error;
        const char* message;
        const char* kind;
        std::vector<std::string> causes;
        std::optional<kelva_base::Position> position;
    };
    const Case cases[] = {
        {OlvexError::parse("bad header"), "Parse error: bad header", "Parse", {}, std::nullopt},
        {OlvexError::io(std::make_error_code(std::errc::io_error), "failed to fill whole buffer"),
         "I/O error: failed to fill whole buffer", "Io", {"failed to fill whole buffer"}, std::nullopt},
        {OlvexError::serialize(Error("trailing comma", 3, 7).to_error()),
         "JSON serialization error: trailing comma at line 3 column 7", "Serialize",
         {"trailing comma at line 3 column 7"}, kelva_base::Position{3, 7}},
        {OlvexError::gltf("no buffers"), "GLTF error: no buffers", "Gltf", {"no buffers"}, std::nullopt},
        {OlvexError::file("maps/a.kvx", "gone"), "File operation error on 'maps/a.kvx': gone", "File", {},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const kelva_base::Error e = c.error.to_error();
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.kind(), c.kind) << c.message;
        EXPECT_EQ(e.causes(), c.causes) << c.message;
        EXPECT_EQ(e.position(), c.position) << c.message;
    }
    // Wrapped further up, the chain still ends in the wrapped error.
    EXPECT_EQ(OlvexError::gltf("no buffers").to_error().context("exporting a.glb").chained(),
              "exporting a.glb: GLTF error: no buffers: no buffers");
}

TEST(OlvexError, ConversionKeepsTheWrappedErrorAsCause) {
    struct Case { OlvexError error; std::string chained; };
    const Case cases[] = {
        {OlvexError::gltf("accessor 3 out of range"), "GLTF error: accessor 3 out of range: accessor 3 out of range"},
        {OlvexError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
         "I/O error: No such file or directory: No such file or directory"},
        {OlvexError::serialize(Error("expected value", 1, 2).to_error()),
         "JSON serialization error: expected value at line 1 column 2: expected value at line 1 column 2"},
        {OlvexError::parse("bad header"), "Parse error: bad header"},
        {OlvexError::conversion("too big"), "Conversion error: too big"},
    };
    for (const auto& c : cases) {
        const kelva_base::Error e = c.error.to_error().context("menu: preparing sound cues");
        EXPECT_EQ(e.chained(), "menu: preparing sound cues: " + c.chained);
    }
}
