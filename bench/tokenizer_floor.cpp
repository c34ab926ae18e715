// The floor of the DXF import: the least work any reader of a DXF file must do. Reads the
// file through a 1 MiB buffer, splits it into groups (a code line, then a value line; lines
// end in LF or CR LF), converts every code and every real value (the codes 10-59, 110-149,
// 210-239 and 1010-1059) with std::from_chars and sums them, so that the work is not
// optimised away. Nothing is copied but a line that crosses the buffer's end.
//
//   tokenizer_floor FILE      prints bytes, groups and the sum
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t BufferSize = size_t{1} << 20;

bool IsRealCode(int code) {
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
           (code >= 210 && code <= 239) || (code >= 1010 && code <= 1059);
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

struct Totals {
    unsigned long long groups = 0;
    unsigned long long badCodes = 0;
    double sum = 0;
};

class Tokenizer {
  public:
    // One line without its line end.
    void Line(const char* p, const char* end) {
        if (end > p && end[-1] == '\r') --end;
        p = SkipBlanks(p, end);
        if (expectCode_) {
            if (std::from_chars(p, end, code_).ec != std::errc{}) {
                ++totals.badCodes;
                code_ = -1;
            }
            totals.sum += code_;
        } else {
            ++totals.groups;
            if (IsRealCode(code_)) {
                double value = 0;
                std::from_chars(p, end, value);
                totals.sum += value;
            }
        }
        expectCode_ = !expectCode_;
    }
    Totals totals;

  private:
    bool expectCode_ = true;
    int code_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tokenizer_floor FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char> buffer(BufferSize);
    Tokenizer tokenizer;
    unsigned long long bytes = 0;
    size_t kept = 0;  // the start of a line that crossed the end of the last fill
    for (;;) {
        if (kept == buffer.size()) buffer.resize(buffer.size() * 2);  // a line over 1 MiB
        const ssize_t n = ::read(fd, buffer.data() + kept, buffer.size() - kept);
        if (n < 0) {
            std::perror(argv[1]);
            return 1;
        }
        bytes += static_cast<unsigned long long>(n);
        const char* p = buffer.data();
        const char* end = p + kept + static_cast<size_t>(n);
        if (n == 0) {
            if (p < end) tokenizer.Line(p, end);  // a last line without a line end
            break;
        }
        while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
            tokenizer.Line(p, nl);
            p = nl + 1;
        }
        kept = static_cast<size_t>(end - p);
        std::memmove(buffer.data(), p, kept);
    }
    ::close(fd);
    std::printf("bytes    %llu\ngroups   %llu\nsum      %.6g\n", bytes, tokenizer.totals.groups,
                tokenizer.totals.sum);
    if (tokenizer.totals.badCodes != 0)
        std::printf("bad code lines %llu\n", tokenizer.totals.badCodes);
    return 0;
}
