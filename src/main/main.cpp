#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            std::printf("kelva 0.9.0\n");
            return 0;
        }
    }
    std::fprintf(stderr, "Error: kelva cannot run the game yet; only --version is available\n");
    return 1;
}
