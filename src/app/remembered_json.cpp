#include "app/native_install.hpp"

namespace kelva_app::native_install {

kelva_base::Result<std::string> decode_remembered(std::string_view) {
    return kelva_base::Error("reading install.json is not available yet: this build has no JSON reader");
}

}  // namespace kelva_app::native_install
