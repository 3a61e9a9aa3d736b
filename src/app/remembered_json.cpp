#include "app/native_install.hpp"
#include "base/json_record.hpp"

namespace kelva_app::native_install {

kelva_base::Result<std::string> decode_remembered(std::string_view bytes) {
    auto r = kelva_base::json::read_document<std::string>(bytes);
    if (!r) return r.error().to_error();
    return std::move(*r);
}

}  // namespace kelva_app::native_install
