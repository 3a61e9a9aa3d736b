#include "formats/import/media_common.hpp"

#include "formats/import/ini_text.hpp"
#include "formats/import/lossy_text.hpp"

#include <cstdio>

namespace olvex::import::media {

std::string utf8_lossy(Bytes bytes) { return lossy::utf8(bytes); }

std::string nul_terminated_text(Bytes bytes) {
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    return utf8_lossy(bytes.first(end));
}

std::string quoted(std::string_view text) { return ini_text::quoted(text); }

OlvexError unexpected_eof() {
    return OlvexError::io(std::make_error_code(std::errc::io_error), "failed to fill whole buffer");
}

}  // namespace olvex::import::media
