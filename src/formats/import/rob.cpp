#include "formats/import/rob.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/bytes.hpp"
#include "base/files.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/lossy_text.hpp"

namespace olvex::import::rob {

namespace {

using kelva_base::load_u16le;
using kelva_base::load_u32be;
using kelva_base::load_u32le;
using model3d::ParseFailure;

constexpr const char* kParserTarget = "olvex::import::rob::parser";
constexpr const char* kTarget = "olvex::import::rob";

void warn(std::vector<RobWarning>* warnings, const char* target, std::string message) {
    if (warnings) warnings->push_back({target, std::move(message)});
}

ParseFailure end_of_input(Bytes rest, std::size_t needed) { return ParseFailure::end_of_input(rest, needed); }

bool starts_with(Bytes rest, const char* tag) { return rest.size() >= 4 && std::memcmp(rest.data(), tag, 4) == 0; }

model3d::Parsed<RobSegment> parse_segment(Bytes& rest) {
    if (rest.size() < 80) return end_of_input(rest, 80 - rest.size());
    const std::uint8_t* p = rest.data();
    RobSegment s;
    s.word0 = load_u32le(p);
    std::memcpy(s.name.data(), p + 4, 8);
    s.type = load_u16le(p + 12);
    s.attribute14 = load_u16le(p + 14);
    s.attribute16 = p[16];
    std::memcpy(s.attribute17.data(), p + 17, 3);
    s.word20 = load_u32be(p + 20);
    for (int i = 0; i < 3; ++i) s.words28[i] = load_u32le(p + 28 + 4 * i);
    for (int i = 0; i < 6; ++i) s.words52[i] = load_u32le(p + 52 + 4 * i);
    s.data_size = load_u32le(p + 76);
    rest = rest.subspan(80);
    if (s.data_size != 0 && s.type != kNoDataSegment) {
        if (rest.size() < s.data_size) return end_of_input(rest, s.data_size - rest.size());
        s.data.assign(rest.begin(), rest.begin() + s.data_size);
        rest = rest.subspan(s.data_size);
    }
    return s;
}

bool holds_model(const RobSegment& s) { return s.type == kModelSegment && s.data_size != 0; }

}  // namespace

model3d::Parsed<ArchiveAndRest> parse_rob_archive(Bytes bytes, std::vector<RobWarning>* warnings) {
    ArchiveAndRest out;
    RobArchive& a = out.archive;
    Bytes rest = bytes;
    if (starts_with(rest, "OARC")) {
        rest = rest.subspan(4);
    } else {
        warn(warnings, kParserTarget, "OARC header not found where expected");
    }
    if (rest.size() < 8) return end_of_input(rest, 8 - rest.size());
    a.archive_word = load_u32be(rest.data());
    a.segment_count = load_u32le(rest.data() + 4);
    rest = rest.subspan(8);
    if (starts_with(rest, "OARD")) {
        rest = rest.subspan(4);
    } else {
        warn(warnings, kParserTarget, "OARD header not found where expected");
    }
    if (rest.size() < 4) return end_of_input(rest, 4 - rest.size());
    a.payload_size = load_u32be(rest.data());
    rest = rest.subspan(4);

    const std::uint64_t s = std::min<std::uint64_t>(bytes.size(), 0xFFFFFFFFull);
    const std::uint64_t expected = s < 24 ? 0 : s - 24;
    if (a.payload_size != expected) {
        warn(warnings, kParserTarget,
             "ROB payload_size " + std::to_string(a.payload_size) + " does not match expected " +
                 std::to_string(expected) + " (file_size " + std::to_string(s) + " - 24)");
    }

    // Each segment needs at least 80 bytes, so the loop ends with the input.
    for (std::uint32_t i = 0; i < a.segment_count; ++i) {
        auto segment = parse_segment(rest);
        if (auto* failure = std::get_if<ParseFailure>(&segment)) return *failure;
        a.segments.push_back(std::move(std::get<RobSegment>(segment)));
    }
    if (starts_with(rest, "END ")) {
        rest = rest.subspan(4);
    } else {
        warn(warnings, kParserTarget, "END marker not found at end of file");
    }
    out.rest = rest;
    return out;
}

OlvexResult<RobArchive> parse_rob(Bytes bytes, std::vector<RobWarning>* warnings) {
    auto parsed = parse_rob_archive(bytes, warnings);
    if (auto* failure = std::get_if<ParseFailure>(&parsed))
        return OlvexError::parse("Failed to parse ROB file: " + failure->diagnostic());
    auto& ok = std::get<ArchiveAndRest>(parsed);
    if (!ok.rest.empty()) warn(warnings, kTarget, std::to_string(ok.rest.size()) + " bytes remaining unparsed");
    return std::move(ok.archive);
}

OlvexResult<RobModels> parse_rob_with_models(Bytes bytes, std::vector<RobWarning>* warnings,
                                             const model3d::TraceSink& model_trace) {
    auto archive = parse_rob(bytes, warnings);
    if (!archive) return std::move(archive).error();
    RobModels out;
    out.archive = std::move(archive).value();
    for (const RobSegment& segment : out.archive.segments) {
        if (!holds_model(segment)) continue;
        auto model = model3d::parse_model3d(segment.data, model_trace);
        if (model) {
            out.models.push_back(std::move(model).value());
        } else {
            warn(warnings, kTarget,
                 "Failed to parse embedded 3D data in segment '" + segment_name(segment) +
                     "': " + model.error().display());
        }
    }
    return out;
}

std::string segment_name(const RobSegment& segment) { return lossy::utf8_trim_nul(segment.name); }

OlvexResult<model3d::Model3d> segment_model(const RobSegment& segment, const model3d::TraceSink& model_trace) {
    if (!holds_model(segment)) return OlvexError::parse("Segment does not contain embedded 3D data");
    return model3d::parse_model3d(segment.data, model_trace);
}

std::optional<std::vector<RobIndexEntry>> rob_index_from_source(const RobSource& source) {
    std::vector<std::uint8_t> bytes;
    if (const auto* path = std::get_if<std::filesystem::path>(&source)) {
        // A folder or an unreadable file gives no index, without throwing.
        auto read = kelva_base::read_file_if_exists(*path);
        if (!read.ok() || !read->has_value()) return std::nullopt;
        const std::string& text = **read;
        bytes.assign(text.begin(), text.end());
    } else {
        bytes = std::get<std::vector<std::uint8_t>>(source);
    }
    auto archive = parse_rob(bytes);
    if (!archive) return std::nullopt;
    std::vector<RobIndexEntry> index;
    for (RobSegment& segment : archive->segments) {
        if (!holds_model(segment)) continue;
        index.push_back({ini_text::ascii_upper(segment_name(segment)), std::move(segment)});
    }
    return index;
}

void collect_rob_indexes(const std::vector<RobSource>& sources, std::vector<RobIndexEntry>& list) {
    for (const RobSource& source : sources) {
        if (auto index = rob_index_from_source(source))
            list.insert(list.end(), std::make_move_iterator(index->begin()), std::make_move_iterator(index->end()));
    }
}

}  // namespace olvex::import::rob
