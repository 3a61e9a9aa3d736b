#pragma once
// Reader of ROB model archives: a header, named segments (type 0 carries an
// embedded 3D model) and an end marker.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "formats/import/error.hpp"
#include "formats/import/model3d.hpp"

namespace olvex::import::rob {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint16_t kModelSegment = 0;
inline constexpr std::uint16_t kNoDataSegment = 512;

struct RobSegment {
    std::uint32_t word0 = 0;
    std::array<std::uint8_t, 8> name{};
    std::uint16_t type = 0;
    std::uint16_t attribute14 = 0;
    std::uint8_t attribute16 = 0;
    std::array<std::uint8_t, 3> attribute17{};
    std::uint32_t word20 = 0;  // stored big-endian
    std::array<std::uint32_t, 3> words28{};
    std::array<std::uint32_t, 6> words52{};
    std::uint32_t data_size = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const RobSegment&) const = default;
};

struct RobArchive {
    std::vector<RobSegment> segments;
    std::uint32_t archive_word = 0;
    std::uint32_t segment_count = 0;
    std::uint32_t payload_size = 0;
    bool operator==(const RobArchive&) const = default;
};

struct RobModels {
    RobArchive archive;
    std::vector<model3d::Model3d> models;
};

// A line the reader reports at warn level, with its log target.
struct RobWarning {
    std::string target;
    std::string message;
    bool operator==(const RobWarning&) const = default;
};

struct RobIndexEntry {
    std::string name;  // upper-cased (ASCII letters only)
    RobSegment segment;
};

using RobSource = std::variant<std::filesystem::path, std::vector<std::uint8_t>>;

OlvexResult<RobArchive> parse_rob(Bytes bytes, std::vector<RobWarning>* warnings = nullptr);
// `model_trace` receives the trace lines of the embedded models' reader.
OlvexResult<RobModels> parse_rob_with_models(Bytes bytes, std::vector<RobWarning>* warnings = nullptr,
                                             const model3d::TraceSink& model_trace = {});
std::string segment_name(const RobSegment& segment);
OlvexResult<model3d::Model3d> segment_model(const RobSegment& segment, const model3d::TraceSink& model_trace = {});
std::optional<std::vector<RobIndexEntry>> rob_index_from_source(const RobSource& source);
// Appends the entries of every source that gave an index, in source order.
void collect_rob_indexes(const std::vector<RobSource>& sources, std::vector<RobIndexEntry>& list);

// Steps of the reader.
struct ArchiveAndRest {
    RobArchive archive;
    Bytes rest;
};
model3d::Parsed<ArchiveAndRest> parse_rob_archive(Bytes bytes, std::vector<RobWarning>* warnings = nullptr);

}  // namespace olvex::import::rob
