#include "platform/text_reader.h"

#include <algorithm>
#include <cstring>

namespace hp {
void TextReader::Start() {
    pos_ = len_ = 0;
    eof_ = false;
    cut_ = false;
    lineNumber_ = 0;
}

int TextReader::Open(std::string_view path) {
    Close();
    buffer_.resize(BufferSize);
    data_ = buffer_.data();
    return file_.Open(path, OpenMode::Read);
}

void TextReader::OpenMemory(std::string_view text) {
    Close();
    data_ = text.data();
    len_ = text.size();
    eof_ = true;  // nothing comes after it
}

bool TextReader::Refill(int* error) {
    pos_ = len_ = 0;
    if (!file_.IsOpen()) {
        eof_ = true;
        return true;
    }
    size_t got = 0;
    if (const int rc = file_.Read(buffer_.data(), buffer_.size(), &got); rc != 0) {
        if (error) *error = rc;
        eof_ = true;
        return false;
    }
    len_ = got;
    if (got == 0) eof_ = true;
    return true;
}

// The bytes of a line are kept up to one past the limit (a CR there may still turn out
// to belong to the line end); the rest is only counted.
bool TextReader::ReadLine(std::string& line, int* error) {
    if (error) *error = 0;
    line.clear();
    cut_ = false;
    const size_t keep = limit_ + 1;
    uint64_t seen = 0;    // bytes of this line so far
    bool lastCr = false;  // the last of them is a CR
    bool ended = false;   // by a line end (else by the end of the text)
    for (;;) {
        if (pos_ == len_) {
            if (eof_) break;
            if (!Refill(error)) return false;
            if (len_ == 0) break;
        }
        const char* start = data_ + pos_;
        const size_t n = len_ - pos_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', n));
        size_t upto = lf ? static_cast<size_t>(lf - start) : n;
        const auto* eofMark = static_cast<const char*>(std::memchr(start, 26, upto));
        if (eofMark) upto = static_cast<size_t>(eofMark - start);
        if (line.size() < keep) line.append(start, std::min(upto, keep - line.size()));
        if (upto > 0) lastCr = start[upto - 1] == '\r';
        seen += upto;
        if (eofMark) {  // Ctrl-Z ends the text
            eof_ = true;
            pos_ = len_;
            break;
        }
        if (lf) {
            pos_ += upto + 1;
            ended = true;
            break;
        }
        pos_ = len_;
    }
    // At the end of the text a last line without line end is still a line.
    if (!ended && seen == 0) return false;
    const uint64_t length = seen - (lastCr ? 1 : 0);
    if (line.size() > length) line.resize(static_cast<size_t>(length));
    if (length > limit_) {
        line.resize(limit_);
        cut_ = true;
    }
    ++lineNumber_;
    return true;
}

void TextReader::Close() {
    if (file_.IsOpen()) file_.Close();
    data_ = buffer_.empty() ? nullptr : buffer_.data();
    Start();
}

}  // namespace hp
