// make-demo-install <folder>: writes the synthetic demo install into <folder>.
// The folder must be absent, empty, or a demo install this tool wrote before
// (then it is written afresh); any other folder is left alone.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fixtures/demo_install.hpp"

namespace {

constexpr const char* kMarker = ".kelva-demo-install";

int fail(const std::string& text) {
    std::fprintf(stderr, "make-demo-install: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) return fail("usage: make-demo-install <folder>");
    const fs::path root = argv[1];
    std::error_code ec;
    if (fs::exists(root, ec)) {
        if (!fs::is_directory(root, ec)) return fail(root.string() + " is not a folder");
        if (!fs::is_empty(root, ec)) {
            if (!fs::is_regular_file(root / kMarker, ec))
                return fail(root.string() + " is not empty and was not made by this tool; refusing to write into it");
            for (const auto& entry : fs::directory_iterator(root, ec)) {
                fs::remove_all(entry.path(), ec);
                if (ec) return fail("remove " + entry.path().string() + ": " + ec.message());
            }
        }
    }
    if (auto st = kelva_fixtures::write_demo_install(root); !st) return fail(st.error().chained());
    std::ofstream(root / kMarker) << "written by make-demo-install\n";
    std::printf("demo install written to %s\n", root.string().c_str());
    return 0;
}
