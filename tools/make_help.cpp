// Compiles the help source text into the help file: make_help SOURCE.TXT TARVO.HLP
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "help_file.h"

// Status 2 means a wrong argument count, 1 a caught exception, 0 success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help SOURCE.TXT TARVO.HLP\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string source{std::istreambuf_iterator<char>(in), {}};
        // Compiling comes before the output is opened with trunc, so an exception here leaves an
        // existing help file untouched.
        const std::string file = hp::demo::CompileHelpSource(source);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        // Flushing forces buffered bytes out now; an error first met in the stream's destructor
        // would go unreported and still return 0.
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_help: %s\n", e.what());
        return 1;
    }
    return 0;
}
