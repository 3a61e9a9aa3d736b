// Feeds arbitrary bytes to the environment document reader and its load
// function: no crash; a document that reads is written again and reads back
// equal, to the same bytes (infinite floats aside, which never read back).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/environment/loader.hpp"
#include "assets/environment/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace env = kelva_assets::environment;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)env::EnvironmentLoader::load(text);
    auto first = env::read_environment(text);
    if (!first) return 0;
    const std::string written = env::environment_json(*first);
    auto second = env::read_environment(written);
    // A number beyond the float range reads as an infinity, written as null,
    // which is the one thing the reader refuses on the way back.
    if (!second) {
        if (second.error().message().rfind("invalid type: null, expected f32", 0) != 0) std::abort();
        return 0;
    }
    if (!(*second == *first) || env::environment_json(*second) != written) std::abort();
    if (first->effects && env::effects_identity(*first->effects).size() != 64) std::abort();
    return 0;
}
