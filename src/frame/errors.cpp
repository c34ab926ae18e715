/*
 * Turns the result codes of file operations into success, a quiet "missing" result or the end of
 * the program. A guarded open runs through one retry loop, leaves its result in the shared IoCode
 * and IoOk, and hands a remaining failure to the caller's FileQuestions, whose answer becomes the
 * exit status. Run-time errors are recorded in the same shared state before the program ends, so
 * that the report can still be built from it afterwards. The message tables are converted to CP437
 * only when a text is looked up.
 */
#include "frame/errors.h"

#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace hp {
namespace {

struct ErrorState {
    IoStatus io;
    std::vector<char> textBuffer;  // empty: not acquired
    int runTimeError = 0;          // the error number of a run-time I/O error, 0: none
    std::string runTimeWhere;      // the file it happened on (CP437), may be empty
    std::string internalError;     // what a fault of the program itself said, or empty
};

// Constructed on first use, so a call made while other files' globals are still being initialised
// finds it ready.
ErrorState& State() {
    static ErrorState state;
    return state;
}

struct FatalMessage {
    FatalCode code;
    std::string_view text;
};
constexpr FatalMessage FatalMessages[] = {
    {FatalCode::CharSetMissing, "Zeichensatz nicht gefunden"},
    {FatalCode::OutOfMemory, "nicht genug Speicher"},
    {FatalCode::NoInstallInfo, "TRV.INF nicht gefunden"},
    {FatalCode::NoSelection, "TRV.FIL nicht gefunden "},
    {FatalCode::ProgramPath, "Programmpfad ungültig"},
    {FatalCode::WorkPath, "Zeichnungs-/Macro-Pfad ungültig"},
    {FatalCode::ShxUseFormat, "Formatfehler in SHXUSE.TAB"},
    {FatalCode::ShxUseRead, "Lesefehler beim Lesen SHXUSE.TAB"},
    {FatalCode::PrologRead, "Lesefehler beim Lesen der Prolog-Datei"},
    {FatalCode::DxfWrite, "Schreibfehler beim Erzeugen der DXF-Datei"},
    {FatalCode::WidthFile, "Lesefehler/Format-Fehler in Zeichbreiten-Datei"},
    {FatalCode::TooManyMacros, "Zuviele Macros in der Zeichnung >512"},
};

// The DOS error numbers as the disk error report names them.
struct DosError {
    int number;
    std::string_view text;
};
constexpr DosError DosErrorTexts[] = {
    {2, "Datei nicht gefunden"},
    {3, "Pfad  nicht gefunden"},
    {4, "zuviele offene Dateien"},
    {5, "Dateizugriff verweigert/ Directory voll"},
    {6, "Datei-Handle ungülig"},
    {12, "Dateimodus ungülig"},
    {15, "Laufwerksangabe ungülig"},
    {16, "aktuelles Verzeichnis nicht entfernbar"},
    {17, "Rename kann nicht kopieren"},
    {100, "Lesefehler"},
    {101, "Schreibfehler/Diskette voll"},
    {102, "Datei nicht zugeordnet"},
    {103, "Datei nicht offen"},
    {104, "Datei nur zum Lesen offen"},
    {105, "Datei nur zum Schreiben offen"},
    {106, "Ungültiges Zahlenformat"},
    {150, "Schreibschutz"},
    {151, "unbek. Dev."},
    {152, "Laufwerk nicht bereit"},
    {153, "Unbek. DOS-Fkt."},
    {154, "CRC-Fehler/ schlechte Diskette"},
    {155, "unglt. DPB"},
    {156, "Kopf-Positionierfehler"},
    {157, "unbek. Sektorformat"},
    {158, "Sektor nicht gefunden"},
};

constexpr int kNoObject = 0;
// Passed in place of an element number so that a report can tell a failed close from an open,
// which passes 0.
constexpr uint16_t kCloseObject = 65535;

// IoOk := IoCode == 0; otherwise the disk error, naming the file (CP437, may be empty),
// is reported and ends the program.
void CheckDiskErrorOn(uint16_t objectNumber, std::string_view file, FileQuestions& ask) {
    // Set before the test, so that a caller that gets control back finds the flag in step with the
    // code.
    IoOk() = IoCode() == 0;
    if (IoOk()) return;
    DiskError error{IoCode(), objectNumber, file.empty() ? std::string() : PathOnDisk(file)};
    EndProgram(ask.ReportDiskError(error));
}

void RetryFileOperationOn(const std::function<int()>& operation, std::string_view file,
                          FileQuestions& ask) {
    IoCode() = RetryOpen(operation, ask);
    // A missing file goes back to the caller: code 2 stays in IoCode and IoOk becomes false. This
    // has to come before the check below, which ends the program on every code but 0.
    if (IoCode() != 0 && ClassifyOpenFailure(IoCode()) == OpenFailure::Missing) {
        IoOk() = false;
        return;
    }
    // Reached with 0, which sets IoOk, or with a code that ends the program: 5 once ask has chosen
    // to stop, 103 at once.
    CheckDiskErrorOn(kNoObject, file, ask);
}

// Opens with the retry loop of the guarded drawing file operations.
void GuardedOpen(DrawingFile& f, std::string_view name, OpenMode mode, FileQuestions& ask) {
    // Binding the name cannot fail here; the check only sets IoOk.
    IoCode() = 0;
    CheckDiskError(kNoObject, ask);
    RetryFileOperationOn([&] { return f.file.Open(name, mode); }, name, ask);
}

}  // namespace

IoStatus& Io() {
    return State().io;
}

// The DXF import's code has no table entry; its text is the one stored with the fatal error, cut
// to 255 bytes. A code found in neither place gives the general message.
std::string FatalErrorMessage(int code) {
    if (code == static_cast<int>(FatalCode::DxfImport)) return FatalErrorText().substr(0, 255);
    for (const auto& [fatal, text] : FatalMessages)
        if (static_cast<int>(fatal) == code) return Cp(text);
    return Cp("Unbekannter Fehler");
}

std::string FatalErrorMessage(FatalCode code) {
    return FatalErrorMessage(static_cast<int>(code));
}

std::string DosErrorText(int code) {
    for (const auto& [number, text] : DosErrorTexts)
        if (number == code) return Cp(text);
    return Cp("unbek. Disk-Fehler");
}

void WriteDosErrorText(int code) {
    TheScreen().Write(DosErrorText(code));
}

void CheckDiskError(uint16_t objectNumber, FileQuestions& ask) {
    CheckDiskErrorOn(objectNumber, {}, ask);
}

void OpenDrawingFile(DrawingFile& f, std::string_view name, FileQuestions& ask) {
    GuardedOpen(f, name, OpenMode::ReadWrite, ask);
}

void CreateDrawingFile(DrawingFile& f, std::string_view name, FileQuestions& ask) {
    GuardedOpen(f, name, OpenMode::Replace, ask);
}

void OpenFileForReading(DrawingFile& f, std::string_view name, FileQuestions& ask) {
    GuardedOpen(f, name, OpenMode::Read, ask);
}

// Unlike an open, a close is not retried and has no quiet outcome: even code 2 or 3 ends the
// program here. The report names no file.
void CloseDrawingFile(DrawingFile& f, FileQuestions& ask) {
    IoCode() = f.file.Close();
    CheckDiskError(kCloseObject, ask);
}

void RetryFileOperation(const std::function<int()>& operation, FileQuestions& ask) {
    RetryFileOperationOn(operation, {}, ask);
}

// 0 would fall into the default and count as a disk error, so callers test for success themselves.
OpenFailure ClassifyOpenFailure(int code) {
    switch (code) {
        case 2:
        case 3:
            return OpenFailure::Missing;
        case 5:
        case 150:
        case 152:
            return OpenFailure::Retryable;
        default:
            return OpenFailure::DiskError;
    }
}

// There is no limit on the attempts; only the result or ask ends the loop. With results 152, 152,
// 0 and two answers of false, the operation runs three times and 0 is returned.
int RetryOpen(const std::function<int()>& operation, FileQuestions& ask) {
    for (;;) {
        const int code = operation();
        if (code == 0 || ClassifyOpenFailure(code) != OpenFailure::Retryable) return code;
        if (ask.AbortAfterOpenError(code)) return code;
    }
}

void RunTimeIoError(int code, std::string_view where) {
    // Both fields must be filled before EndProgram, which does not return; RunTimeErrorReport
    // reads them later.
    State().runTimeError = code;
    State().runTimeWhere = where.empty() ? std::string() : PathOnDisk(where);
    EndProgram(ExitStatusOf(code));
}

int RunTimeErrorCode() {
    return State().runTimeError;
}

int RecordInternalError(std::string_view what) {
    constexpr size_t kMaxText = 150;
    std::string text;
    for (char c : what.substr(0, kMaxText)) {
        const auto b = static_cast<uint8_t>(c);
        text.push_back(b >= 32 && b < 127 ? c : '?');  // only what every screen can show
    }
    State().runTimeError = InternalErrorNumber;
    // The text must not stay empty, because RunTimeErrorReport takes an empty internalError as the
    // sign of an I/O error.
    State().internalError = text.empty() ? "?" : text;
    return ExitStatusOf(InternalErrorNumber);
}

std::string RunTimeErrorReport() {
    const ErrorState& st = State();
    if (st.runTimeError == 0) return {};
    // Tested first: a fault recorded after an I/O error replaces the number but leaves
    // runTimeWhere set, and that file does not belong in this report.
    if (!st.internalError.empty())
        return "Laufzeitfehler " + std::to_string(st.runTimeError) + ": interner Fehler (" +
               st.internalError + ")";
    std::string line = "Laufzeitfehler " + std::to_string(st.runTimeError) + ": E/A-Fehler (" +
                       DosErrorText(st.runTimeError) + ")";
    if (!st.runTimeWhere.empty()) line += " bei " + st.runTimeWhere;
    return line;
}

// Repeated calls return the same buffer with its contents kept, and they are not counted: one
// ReleaseTextBuffer ends the use for every holder of the pointer.
char* AcquireTextBuffer() {
    auto& buffer = State().textBuffer;
    if (buffer.empty()) {
        // Checked before the allocation, so that a shortage ends with the program's own fatal
        // error and not with an exception.
        if (FreeMemory() < static_cast<int64_t>(TextBufferSize)) FatalError(FatalCode::OutOfMemory);
        buffer.assign(TextBufferSize, 0);
    }
    return buffer.data();
}

void ReleaseTextBuffer() {
    State().textBuffer.clear();
    // clear() alone keeps the capacity; this asks for the memory itself to be given back.
    State().textBuffer.shrink_to_fit();
}

DateStamp StampDateTime() {
    // The clock is read once, so the fields cannot come from both sides of a minute or midnight
    // change.
    const DateTime now = CurrentDateTime();
    return DateStamp{static_cast<uint16_t>(now.year), static_cast<uint16_t>(now.day),
                     static_cast<uint16_t>(now.month), static_cast<uint16_t>(now.hour),
                     static_cast<uint16_t>(now.minute)};
}

void ResetErrorState() {
    // This also frees the text buffer, so pointers from AcquireTextBuffer end here.
    State() = ErrorState{};
}

}  // namespace hp
