#pragma once
// Error reporting and guarded file access: fatal errors, disk errors, the guarded
// open/create/close of drawing files with the retry loop. What they ask and report goes
// to the FileQuestions passed in.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "frame/file_questions.h"
#include "platform/files.h"
#include "platform/program_end.h"  // FatalError, FatalErrorCode, FatalErrorText

namespace hp {

// The I/O result of the last guarded operation (0 = success) and its flag.
struct IoStatus {
    int code = 0;
    bool ok = true;
};
IoStatus& Io();
inline int& IoCode() {
    return Io().code;
}
inline bool& IoOk() {
    return Io().ok;
}

// The message of a fatal error code (code 1000: FatalErrorText()).
std::string FatalErrorMessage(int code);
std::string FatalErrorMessage(FatalCode code);
// The DOS error table.
std::string DosErrorText(int code);
void WriteDosErrorText(int code);
// IoOk := IoCode == 0; otherwise the disk error is reported to ask and the program ends
// with the status it gives.
void CheckDiskError(uint16_t objectNumber, FileQuestions& ask);

// A file of 37-byte records.
struct DrawingFile {
    File file;
};
// Existing file, read-write (a file without write permission counts as missing).
void OpenDrawingFile(DrawingFile& f, std::string_view name, FileQuestions& ask);
// New or emptied file; an existing file is replaced only when it is closed successfully.
void CreateDrawingFile(DrawingFile& f, std::string_view name, FileQuestions& ask);
// Existing file, read only, with the same retry loop (a write-protected file opens).
void OpenFileForReading(DrawingFile& f, std::string_view name, FileQuestions& ask);
void CloseDrawingFile(DrawingFile& f, FileQuestions& ask);
// How the guarded operations take the IoCode of a failed open or create: a missing file or
// path ends the attempt quietly, access denied, write protection and a drive not ready
// may be tried again, anything else is a disk error.
enum class OpenFailure { Missing, Retryable, DiskError };
OpenFailure ClassifyOpenFailure(int code);
// The one retry loop of every open and create: runs the operation (which returns an
// IoCode) again after a retryable error as long as ask.AbortAfterOpenError says not to
// stop. Returns the code of the last attempt: 0, a missing file or path, or an error that
// ends the caller's work (stopped after a retryable one, or any other).
int RetryOpen(const std::function<int()>& operation, FileQuestions& ask);
// RetryOpen for the guarded operations: IoCode and IoOk hold the result; an error that is
// not a missing file or path is reported through CheckDiskError and ends the program.
void RetryFileOperation(const std::function<int()>& operation, FileQuestions& ask);

// Ends the program with the run-time I/O error report (unhandled I/O failures);
// the exit status is the error number (capped by ExitStatusOf). where names the file
// (CP437, may be empty; the report names it as on disk). The exit handlers run first; the program's
// end then writes RunTimeErrorReport() onto the cleared screen (and the terminal main to stderr).
[[noreturn]] void RunTimeIoError(int code, std::string_view where = {});
// The recorded run-time error number (0: none) and its one-line report (CP437,
// "Laufzeitfehler 100: E/A-Fehler (Lesefehler) bei TRV.INF"; empty when none).
int RunTimeErrorCode();
std::string RunTimeErrorReport();
// A fault of the program itself (an exception that no part of it handles), recorded
// when the program's end has begun already: run-time error InternalErrorNumber, whose
// report names the fault ("Laufzeitfehler 255: interner Fehler (vector::_M_range_check)").
// Returns the exit status.
inline constexpr int InternalErrorNumber = 255;
int RecordInternalError(std::string_view what);

// The 32768-byte text buffer of the DXF reader and writer (fatal error 6 when short).
inline constexpr size_t TextBufferSize = 32768;
char* AcquireTextBuffer();
void ReleaseTextBuffer();

// year, day, month, hour, minute.
struct DateStamp {
    uint16_t year, day, month, hour, minute;
};
DateStamp StampDateTime();

void ResetErrorState();

}  // namespace hp
