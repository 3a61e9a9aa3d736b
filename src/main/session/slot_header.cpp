#include "main/session/slots.hpp"

namespace kelva::session::slots {

kelva_base::Result<Header> read_header(std::string_view) {
    return kelva_base::Error("reading slot headers is not available yet: this build has no JSON reader");
}

}  // namespace kelva::session::slots
