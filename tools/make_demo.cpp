// Writes the demo installation into the directory given on the command line.
#include <cstdio>
#include <exception>

#include "demo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo DIRECTORY\n");
        return 2;
    }
    try {
        hp::demo::WriteInstallation(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
