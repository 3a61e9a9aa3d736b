#pragma once
// Finds the accelerator splash resource (type "ANIM", id 101) in the Windows
// driver library, a PE32 file, without any platform loader.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/import/error.hpp"
#include "formats/import/glide_splash_dll/splash_animation.hpp"

namespace olvex::import::glide_splash_dll {

// The section table of a PE file: where it starts and how many headers it has.
struct PeSections {
    Bytes file;
    std::uint64_t table_offset = 0;
    std::uint16_t count = 0;
};

struct PeDirectoryEntry {
    std::uint32_t name_or_id = 0;  // high bit: offset of a name
    std::uint32_t offset = 0;      // high bit: offset of a subdirectory
    bool operator==(const PeDirectoryEntry&) const = default;
};

OlvexResult<SplashAnimation> parse_glide_splash_dll(Bytes bytes);
// The file offset of the RVA range [rva, rva + size), from the section that holds it whole.
OlvexResult<std::uint64_t> pe_rva_to_offset(const PeSections& sections, std::uint32_t rva, std::uint32_t size);
OlvexResult<std::vector<PeDirectoryEntry>> pe_resource_directory(Bytes resources, std::uint64_t offset);
OlvexResult<std::uint32_t> pe_read_u32_at(Bytes bytes, std::uint64_t offset);

}  // namespace olvex::import::glide_splash_dll
