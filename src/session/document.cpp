#include "session/document.hpp"

#include <cstring>

#include "base/digest.hpp"
#include "engine/log.hpp"

namespace kelva_session::document {

namespace {
std::string too_large() { return "session document larger than " + std::to_string(kMaxDocumentBytes) + " bytes"; }
}  // namespace

kelva_base::Result<std::string> frame_payload(std::string_view payload) {
    if (payload.size() > kMaxDocumentBytes - kHeaderBytes) return kelva_base::Error(too_large());
    std::string digest = kelva_base::blake3_hex(kelva_base::as_bytes(payload));
    std::string out;
    out.reserve(payload.size() + kHeaderBytes);
    out.append(kHeaderLine);
    out.append(digest);
    out.push_back('\n');
    out.append(payload);
    return out;
}

kelva_base::Result<std::string_view> open_document(std::string_view document) {
    if (document.size() > kMaxDocumentBytes) return kelva_base::Error(too_large());
    if (document.size() < kHeaderLine.size() || document.substr(0, kHeaderLine.size()) != kHeaderLine)
        return kelva_base::Error("session document format/version unsupported");
    if (document.size() <= kHeaderBytes - 1 || document[kHeaderBytes - 1] != '\n')
        return kelva_base::Error("session document integrity header truncated or malformed");
    std::string_view payload = document.substr(kHeaderBytes);
    std::string digest = kelva_base::blake3_hex(kelva_base::as_bytes(payload));
    // Compared as bytes: upper-case digits or any other text simply differ.
    if (std::memcmp(digest.data(), document.data() + kHeaderLine.size(), 64) != 0)
        return kelva_base::Error("session document payload integrity mismatch");
    return payload;
}

std::string human_duration(std::chrono::nanoseconds span) {
    std::int64_t ns = span.count();
    if (ns < 0) ns = 0;
    struct Unit {
        std::int64_t size;
        const char* suffix;
    };
    static constexpr Unit units[] = {{1000000000, "s"}, {1000000, "ms"}, {1000, "\xC2\xB5s"}, {1, "ns"}};
    for (const Unit& u : units) {
        if (ns < u.size && u.size != 1) continue;
        std::string s = std::to_string(ns / u.size);
        std::int64_t rest = ns % u.size;
        if (rest != 0) {
            std::string frac = std::to_string(rest);
            std::size_t width = std::to_string(u.size).size() - 1;
            frac.insert(0, width - frac.size(), '0');
            while (!frac.empty() && frac.back() == '0') frac.pop_back();
            s += "." + frac;
        }
        return s + u.suffix;
    }
    return "0ns";
}

void log_coded(bool encoded, std::size_t bytes, std::chrono::steady_clock::time_point start) {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    kelva_engine::log_info("kelva_session::document", "session document: {} {} bytes in {}",
                           encoded ? "encoded" : "decoded", bytes, human_duration(elapsed));
}

}  // namespace kelva_session::document
