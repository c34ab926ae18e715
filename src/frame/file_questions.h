#pragma once
// What the guarded file operations ask and report: whether to stop after an open error
// that may go away (access denied, write protection, a drive not ready) and the disk
// error that ends the program. The screen asks and shows; a run without anyone to ask
// answers and records. Each job's questions supply them; the operations take them as a
// parameter.
#include <cstdint>
#include <string>

namespace hp {

// The disk error that ends the program.
struct DiskError {
    int code = 0;               // the DOS error number
    uint16_t objectNumber = 0;  // the element or file operation it happened on, 0: none
    std::string file;  // the file of the guarded open, by its name on disk (CP437); may be empty
};

class FileQuestions {
  public:
    virtual ~FileQuestions() = default;
    // After a retryable open error: true stops ("J" to "  Abbruch (J/N) ?"), false tries again.
    virtual bool AbortAfterOpenError(int code) = 0;
    // Tells of the disk error that ends the program; gives the exit status.
    virtual int ReportDiskError(const DiskError& error) = 0;
};

// No one to ask (batch use): stops at once after an open error, and records the disk
// error for DiskErrorLine instead of a report that waits for a key; the end has status 1.
class UnattendedFileQuestions final : public FileQuestions {
  public:
    bool AbortAfterOpenError(int) override { return true; }
    int ReportDiskError(const DiskError& error) override;
    // The recorded disk error as one line (CP437, "Schwerer Disk-IO/Fehler : Dateizugriff
    // verweigert/ Directory voll bei /a/B.DXF"); empty when none.
    std::string DiskErrorLine() const;

  private:
    DiskError recorded_;
};

}  // namespace hp
