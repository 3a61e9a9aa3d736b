// Writes the seed sets of every fuzz target: make_seeds <folder> gives <folder>/<target>/seed-N.
#include <cstdio>
#include <exception>

#include "fixtures/fuzz_seeds.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
        return 2;
    }
    try {
        const std::size_t n = kelva_fixtures::write_fuzz_seeds(argv[1]);
        std::printf("%zu seeds written under %s\n", n, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
