#include "media/movie_format.hpp"

#include <cmath>

namespace kelva_media {

kelva_base::Status MovieFormat::check(const smk::Decoder& d) const {
    if (d.width() != width || d.height() != height || (d.row_mode() != smk::RowMode::None) != doubled)
        return kelva_base::Error("unsupported movie viewport");
    // The header's interval can be fractional (10-microsecond units); the record keeps whole ones.
    if (d.frame_count() != frames || !(std::fabs(d.frame_interval() - double(frame_micros)) < 0.5))
        return kelva_base::Error("movie format/header mismatch");
    return {};
}

}  // namespace kelva_media
