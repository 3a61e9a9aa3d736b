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

std::string Error::diagnostic() const {
    switch (kind_) {
        case Kind::Io: return "Io(" + message_ + ")";
        case Kind::InvalidSignature: return "InvalidSignature";
        case Kind::BitstreamExhausted: return "BitstreamExhausted";
        case Kind::TreeBuildFailed: return "TreeBuildFailed(" + message_ + ")";
        case Kind::InvalidData: return "InvalidData(" + message_ + ")";
    }
    return {};
}

}  // namespace smk
