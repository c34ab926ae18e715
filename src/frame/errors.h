#pragma once
// Error reporting and guarded file access: fatal errors, the disk error report, the
// guarded open/create/close of drawing files with the retry prompt.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
// Prints the fatal error report (the screen has been cleared by the caller).
void ReportFatalError();
// The DOS error table.
std::string DosErrorText(int code);
void WriteDosErrorText(int code);
// IoOk := IoCode == 0; otherwise the full-screen disk error report and the end.
void CheckDiskError(uint16_t objectNumber);

// A file of 37-byte records.
struct DrawingFile {
    File file;
};
// Existing file, read-write (a file without write permission counts as missing).
void OpenDrawingFile(DrawingFile& f, std::string_view name);
// New or emptied file; an existing file is replaced only when it is closed successfully.
void CreateDrawingFile(DrawingFile& f, std::string_view name);
// Existing file, read only, with the same retry prompt (a write-protected file opens).
void OpenFileForReading(DrawingFile& f, std::string_view name);
void CloseDrawingFile(DrawingFile& f);
// The retry loop of the guarded operations around any file operation that returns an
// IoCode (an open, a create): it runs again after access denied, write protection or a
// drive not ready when the user answers "N" to "  Abbruch (J/N) ?" ("J" ends the program
// through CheckDiskError); it ends on success or a missing file or path; any other error
// shows the disk error report and ends the program. IoCode and IoOk hold the result.
void RetryFileOperation(const std::function<int()>& operation);
// How the guarded operations take the IoCode of a failed open or create: a missing file or
// path ends the attempt quietly, access denied, write protection and a drive not ready
// may be tried again, anything else is a disk error.
enum class OpenFailure { Missing, Retryable, DiskError };
OpenFailure ClassifyOpenFailure(int code);
// After an attempt: false when the loop ends; asks first when it is to run again.
bool RetryDecision();
void AskRetry();
void ClearStatusLine();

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

// A run without anyone to ask (batch use): the retry question "  Abbruch (J/N) ?" is
// answered "J" at once, and a disk error, instead of its full-screen report that waits
// for a key, is recorded for DiskErrorReport and ends the program with status 1.
void SetUnattended(bool unattended);
// The disk error that ended an unattended run as one line (CP437, "Schwerer
// Disk-IO/Fehler : Dateizugriff verweigert/ Directory voll bei /a/B.DXF"; the file, by
// its name on disk, when a guarded open failed); empty when none.
std::string DiskErrorReport();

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
