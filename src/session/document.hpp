#pragma once
// The session document: "KELVA-SESSION 1" LF, the payload's BLAKE3 digest as 64
// lowercase hex digits, LF, then the snapshot as compact JSON.
//
//     auto doc = encode_session_document(snapshot);      // Result<std::string>
//     auto back = decode_session_document<Snapshot>(doc.value());
//
// The snapshot type is any record of the JSON toolkit with a `version` member.
// Checks on decoding, in order: size cap, header line, digest line, digest,
// JSON payload, snapshot version.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json_record.hpp"

namespace kelva_session::document {

inline constexpr std::string_view kHeaderLine = "KELVA-SESSION 1\n";
inline constexpr std::size_t kHeaderBytes = 81;  // header line, 64 digits, line feed
inline constexpr std::uint32_t kSnapshotVersion = 1;
// Larger documents are refused on both sides, so that a hostile or damaged file
// cannot make the reader exhaust memory and no save is written that cannot load.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{256} << 20;

// Builds the document around a payload (fails above the size cap).
kelva_base::Result<std::string> frame_payload(std::string_view payload);
// Checks size, header line, digest line and digest; yields the payload bytes.
kelva_base::Result<std::string_view> open_document(std::string_view document);

// "1.5ms", "240µs", "3s": the largest unit in which the span is at least 1.
std::string human_duration(std::chrono::nanoseconds span);

void log_coded(bool encoded, std::size_t bytes, std::chrono::steady_clock::time_point start);

template <class Snapshot>
kelva_base::Result<std::string> encode_session_document(const Snapshot& snapshot) {
    if (snapshot.version != kSnapshotVersion) return kelva_base::Error("session document snapshot version unsupported");
    auto start = std::chrono::steady_clock::now();
    kelva_base::json::Writer w;
    w.set_strict_floats(true);
    kelva_base::json::write(w, snapshot);
    // The reader refuses null for a float: never write what cannot be read back.
    if (!w.refused().empty())
        return kelva_base::Error(w.refused()).context("encode session document payload");
    auto document = frame_payload(w.out());
    if (!document) return std::move(document).error();
    log_coded(true, document->size(), start);
    return document;
}

template <class Snapshot>
kelva_base::Result<Snapshot> decode_session_document(std::string_view document) {
    auto start = std::chrono::steady_clock::now();
    auto payload = open_document(document);
    if (!payload) return std::move(payload).error();
    auto snapshot = kelva_base::json::read_document<Snapshot>(*payload);
    if (!snapshot) return snapshot.error().to_error().context("decode session document payload");
    if (snapshot->version != kSnapshotVersion) return kelva_base::Error("session document snapshot version unsupported");
    log_coded(false, document.size(), start);
    return std::move(*snapshot);
}

}  // namespace kelva_session::document
