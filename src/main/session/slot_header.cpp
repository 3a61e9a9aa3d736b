#include "base/json_record.hpp"
#include "main/session/slots.hpp"

template <>
struct kelva_base::json::Record<kelva::session::slots::Header> {
    using Header = kelva::session::slots::Header;
    static constexpr std::string_view name = "Header";
    static constexpr auto fields = std::make_tuple(
        field("version", &Header::version), field("slot", &Header::slot), field("description", &Header::description),
        field("revision", &Header::revision),
        defaulted("thumbnail_bytes", &Header::thumbnail_bytes, [] { return std::uint32_t{0}; }),
        field("document_bytes", &Header::document_bytes));
    static constexpr bool deny_unknown = true;
};

namespace kelva::session::slots {

kelva_base::Result<Header> read_header(std::string_view bytes) {
    auto r = kelva_base::json::read_document<Header>(bytes);
    if (!r) return r.error().to_error();
    return std::move(*r);
}

}  // namespace kelva::session::slots
