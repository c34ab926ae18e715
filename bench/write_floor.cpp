// The floor of the DXF export: write(2) of the same number of bytes in 32 KiB blocks,
// with no formatting at all. The byte count is given, or is the size of a given file (the
// exported DXF file). With "fsync" the file is synced before it is closed, as the export
// does with its output.
//
//   write_floor BYTES|FILE OUTPUT [fsync]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t BlockSize = 32 * 1024;

bool ByteCount(const char* arg, unsigned long long& bytes) {
    const char* end = arg + std::strlen(arg);
    if (std::from_chars(arg, end, bytes).ptr == end) return true;
    struct stat st;
    if (::stat(arg, &st) != 0) return false;
    bytes = static_cast<unsigned long long>(st.st_size);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long bytes = 0;
    const bool sync = argc == 4 && std::string(argv[3]) == "fsync";
    if ((argc != 3 && !sync) || !ByteCount(argv[1], bytes)) {
        std::fprintf(stderr, "usage: write_floor BYTES|FILE OUTPUT [fsync]\n");
        return 2;
    }
    const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    // Text that looks like a DXF file's groups, so the page cache sees ordinary data.
    std::vector<char> block(BlockSize);
    const char pattern[] = " 10\n1234.500000\n";
    for (size_t i = 0; i < block.size(); ++i) block[i] = pattern[i % (sizeof pattern - 1)];
    for (unsigned long long left = bytes; left > 0;) {
        const size_t n = left < BlockSize ? static_cast<size_t>(left) : BlockSize;
        const ssize_t w = ::write(fd, block.data(), n);
        if (w <= 0) {
            std::perror(argv[2]);
            return 1;
        }
        left -= static_cast<unsigned long long>(w);
    }
    if (sync && ::fsync(fd) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    if (::close(fd) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("bytes    %llu\n", bytes);
    return 0;
}
