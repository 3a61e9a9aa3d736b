#include "app/native_install.hpp"
#include "base/json.hpp"

namespace kelva_app::native_install {

kelva_base::Result<std::string> decode_remembered(std::string_view bytes) {
    kelva_base::json::Reader r(bytes);
    int c = 0;
    std::string out;
    bool ok = r.peek_value(c);
    if (ok) {
        if (c == '"') {
            std::string_view v;
            ok = r.parse_string(v);
            if (ok) out.assign(v);
        } else {
            ok = r.fail_invalid_type("a string");
        }
    }
    if (ok) ok = r.finish();
    if (!ok) return r.error().to_error();
    return out;
}

}  // namespace kelva_app::native_install
