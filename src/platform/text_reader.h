#pragma once
// Text files read line by line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace hp {

// Text files, from a file or from memory: lines end with CR LF or LF, a byte 26 ends the
// text. A line longer than the reader's limit is cut to it and the rest of it is skipped
// as it streams by, so no line costs more memory than the limit, whatever the input.
// Files are read through a buffer of BufferSize bytes; memory is read in place.
class TextReader {
  public:
    static constexpr size_t BufferSize = 65536;
    // The longest text that a record of the system holds.
    static constexpr size_t DefaultLineLimit = 255;

    explicit TextReader(size_t lineLimit = DefaultLineLimit) : limit_(lineLimit) {}
    int Open(std::string_view path);
    // Reads text that stays where it is until the reader is closed or opened anew.
    void OpenMemory(std::string_view text);
    // false at the end of the text; a failing read sets *error (IoCode) and gives false.
    bool ReadLine(std::string& line, int* error);
    // The last line read was longer than the limit (and was cut).
    bool LineCut() const { return cut_; }
    // The number of the last line read (1 for the first).
    uint64_t LineNumber() const { return lineNumber_; }
    void Close();

  private:
    bool Refill(int* error);  // false on a read error
    void Start();

    File file_;
    std::vector<char> buffer_;
    const char* data_ = nullptr;  // the buffer, or the text in memory
    size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    bool cut_ = false;
    size_t limit_;
    uint64_t lineNumber_ = 0;
};

}  // namespace hp
