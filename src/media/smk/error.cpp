#include "media/smk/error.hpp"

namespace smk {

std::string Error::display() const {
    switch (kind_) {
        case Kind::Io: return "I/O error: " + message_;
        case Kind::InvalidSignature: return "invalid SMK signature";
        case Kind::BitstreamExhausted: return "bitstream exhausted";
        case Kind::TreeBuildFailed: return "huffman tree build failed: " + message_;
        case Kind::InvalidData: return "invalid data: " + message_;
    }
    return {};
}

namespace {
constexpr const char* kKindNames[] = {"Io", "InvalidSignature", "BitstreamExhausted", "TreeBuildFailed", "InvalidData"};
}

std::string Error::diagnostic() const {
    const std::string name = kKindNames[static_cast<int>(kind_)];
    if (kind_ == Kind::InvalidSignature || kind_ == Kind::BitstreamExhausted) return name;
    return name + "(" + message_ + ")";
}

kelva_base::Error Error::to_error() const {
    return kelva_base::Error(display(), kKindNames[static_cast<int>(kind_)], std::nullopt);
}

}  // namespace smk
