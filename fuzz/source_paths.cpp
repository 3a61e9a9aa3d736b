// Asset path rules and the install-name lookup: nothing accepted may hold a
// ".." part, a ":" or a leading "/", and a resolved name is always an entry's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/source/original_source.hpp"

namespace {

class Names final : public kelva_assets::source::OriginalSource {
public:
    Names() {
        for (const char* n : {"fxart/INVENTRY.ROB", "maps/x.kvx", "vrel386/VREL386.DEF", "a/b/c"})
            entries_.push_back({n, n, 0});
    }
    const std::vector<kelva_assets::source::SourceEntry>& index() const override { return entries_; }
    kelva_base::Result<kelva_assets::source::ByteBuffer> read_range(std::string_view, std::uint64_t,
                                                                    std::uint64_t) const override {
        return kelva_assets::source::ByteBuffer{};
    }

private:
    std::vector<kelva_assets::source::SourceEntry> entries_;
};

void check_accepted(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.find(':') != std::string_view::npos) std::abort();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = p.find('/', start);
        const std::string_view part = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == ".." || part == "." || part.empty()) std::abort();
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelva_assets::source;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (validate_asset_path(text).ok()) check_accepted(text);
    if (auto generated = asset_path_from_generated(std::string(text))) {
        check_accepted(*generated);
        if (generated->find('#') != std::string::npos) std::abort();
    }
    static const Names names;
    if (auto resolved = normalize_separators(names, text)) {
        if (!find_entry(names.index(), *resolved) || find_entry(names.index(), *resolved)->name != *resolved) std::abort();
        std::string normal(text);
        for (char& c : normal)
            if (c == '\\') c = '/';
        check_accepted(normal);
    }
    (void)file_stem(text);
    return 0;
}
