// Timed command: the group reader alone over a DXF file (every group read and classified,
// nothing interpreted). Prints groups, time and MB/s.
//
//   group_reader_bench FILE
#include <chrono>
#include <cstdio>

#include "dxfin/group_reader.h"
#include "frame/errors.h"

// Opens the file, reads groups until the end marker or an abort, and stops the clock before
// closing. The time covers the reader's start and the loop, not the opening.
int main(int argc, char** argv) {
    using namespace hp;
    if (argc != 2) {
        std::fprintf(stderr, "usage: group_reader_bench FILE\n");
        return 2;
    }
    DxfReaderState& r = DxfReader();
    if (r.file.Open(argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    r.reader.Start(r.file, AcquireTextBuffer(), TextBufferSize);
    GroupValue value;
    int16_t code = 0;
    uint64_t groups = 0, numbers = 0;
    for (;;) {
        const ValueClass cls = ReadGroup(value, code);
        // Tested before counting, so the group at which the reader gave up is not included.
        if (ImportAborted()) break;
        ++groups;
        if (cls != ValueClass::Text) ++numbers;
        // The end needs both code 0 and the text EOF; the same word under another code is ordinary
        // content. The end marker itself is counted.
        if (code == 0 && value.Text() == "EOF") break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t size = 0;
    r.file.Close();
    // Opened again just to ask for the size, after the timing, so this does not affect the result.
    File f;
    if (f.Open(argv[1], OpenMode::Read) == 0) f.Size(&size);
    std::printf("groups          %llu (%llu numbers)\n", static_cast<unsigned long long>(groups),
                static_cast<unsigned long long>(numbers));
    std::printf("time            %.3f s\n", seconds);
    std::printf("throughput      %.1f MB/s\n", static_cast<double>(size) / 1e6 / seconds);
    return 0;
}
