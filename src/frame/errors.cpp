#include "frame/errors.h"

#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/keys.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace hp {
namespace {

struct ErrorState {
    IoStatus io;
    std::vector<char> textBuffer;  // empty: not acquired
    int runTimeError = 0;          // the error number of a run-time I/O error, 0: none
    std::string runTimeWhere;      // the file it happened on (CP437), may be empty
    std::string internalError;     // what a fault of the program itself said, or empty
    bool unattended = false;       // no one to ask: see SetUnattended
    std::string guardedName;       // the file of the guarded open under way (CP437)
    int diskError = 0;             // the disk error that ended an unattended run, 0: none
    std::string diskErrorWhere;    // its file, may be empty
};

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
constexpr uint16_t kCloseObject = 65535;

// Opens with the retry loop of the guarded drawing file operations.
void GuardedOpen(DrawingFile& f, std::string_view name, OpenMode mode) {
    // Binding the name cannot fail here; the check only sets IoOk.
    IoCode() = 0;
    CheckDiskError(kNoObject);
    State().guardedName = std::string(name);
    RetryFileOperation([&] { return f.file.Open(name, mode); });
    State().guardedName.clear();
}

}  // namespace

IoStatus& Io() {
    return State().io;
}

std::string FatalErrorMessage(int code) {
    if (code == static_cast<int>(FatalCode::DxfImport)) return FatalErrorText().substr(0, 255);
    for (const auto& [fatal, text] : FatalMessages)
        if (static_cast<int>(fatal) == code) return Cp(text);
    return Cp("Unbekannter Fehler");
}

std::string FatalErrorMessage(FatalCode code) {
    return FatalErrorMessage(static_cast<int>(code));
}

void ReportFatalError() {
    const int code = FatalErrorCode();
    if (code == 0) return;
    Screen& s = TheScreen();
    s.SetTextAttr(static_cast<uint8_t>((s.TextAttr() & 0x70) | 15));
    s.WriteLn();
    s.Write(FatalErrorMessage(code));
    s.WriteLn();
    s.WriteLn(Cp("Weiter : Irgendeine Taste !"));
    WaitAnyKey();
}

std::string DosErrorText(int code) {
    for (const auto& [number, text] : DosErrorTexts)
        if (number == code) return Cp(text);
    return Cp("unbek. Disk-Fehler");
}

void WriteDosErrorText(int code) {
    TheScreen().Write(DosErrorText(code));
}

void CheckDiskError(uint16_t objectNumber) {
    IoOk() = IoCode() == 0;
    if (IoOk()) return;
    if (State().unattended) {
        State().diskError = IoCode();
        State().diskErrorWhere = PathOnDisk(State().guardedName);
        EndProgram(1);
    }
    Screen& s = TheScreen();
    s.ClearWindow();
    s.GotoXY(1, 1);
    s.WriteLn(Cp("Schwerer Disk-IO/Fehler : "));
    if (objectNumber != 0) s.WriteLn("Objekt-Nummer : " + std::to_string(objectNumber));
    s.WriteLn();
    WriteDosErrorText(IoCode());
    s.WriteLn();
    s.WriteLn("Weiter : Irgendeine Taste");
    WaitAnyKey();
    EndProgram(0);
}

void OpenDrawingFile(DrawingFile& f, std::string_view name) {
    GuardedOpen(f, name, OpenMode::ReadWrite);
}

void CreateDrawingFile(DrawingFile& f, std::string_view name) {
    GuardedOpen(f, name, OpenMode::Replace);
}

void OpenFileForReading(DrawingFile& f, std::string_view name) {
    GuardedOpen(f, name, OpenMode::Read);
}

void CloseDrawingFile(DrawingFile& f) {
    IoCode() = f.file.Close();
    CheckDiskError(kCloseObject);
}

void RetryFileOperation(const std::function<int()>& operation) {
    do {
        IoCode() = operation();
        IoOk() = IoCode() == 0;
    } while (RetryDecision());
}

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

bool RetryDecision() {
    if (IoOk()) return false;
    switch (ClassifyOpenFailure(IoCode())) {
        case OpenFailure::Missing:
            return false;
        case OpenFailure::Retryable:
            AskRetry();
            return true;
        case OpenFailure::DiskError:
            break;
    }
    CheckDiskError(kNoObject);  // reports and ends the program
    return false;
}

void ClearStatusLine() {
    TheScreen().GotoXY(1, ScreenRows);
    TheScreen().ClearToEol();
    Beep();
}

void AskRetry() {
    if (State().unattended) CheckDiskError(kNoObject);  // answered "J": ends the program
    Screen& s = TheScreen();
    uint8_t answer = 0;
    {
        // The status line is row 25 of the screen; a job with a smaller text window gets
        // its window and cursor back afterwards.
        std::optional<CursorGuard> jobWindow;
        if (s.TextWindow() != ScreenRect{}) {
            jobWindow.emplace();
            s.SetTextWindow(ScreenRect{});
        }
        ClearStatusLine();
        s.GotoXY(1, ScreenRows);
        WriteDosErrorText(IoCode());
        answer = AskKey(Cp("  Abbruch (J/N) ?"), KeySet{key::Esc, 'J', 'N'});
    }
    if (answer == 'J') CheckDiskError(kNoObject);
}

void RunTimeIoError(int code, std::string_view where) {
    State().runTimeError = code;
    State().runTimeWhere = where.empty() ? std::string() : PathOnDisk(where);
    EndProgram(ExitStatusOf(code));
}

void SetUnattended(bool unattended) {
    State().unattended = unattended;
}

std::string DiskErrorReport() {
    const ErrorState& st = State();
    if (st.diskError == 0) return {};
    std::string line = Cp("Schwerer Disk-IO/Fehler : ") + DosErrorText(st.diskError);
    if (!st.diskErrorWhere.empty()) line += " bei " + st.diskErrorWhere;
    return line;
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
    State().internalError = text.empty() ? "?" : text;
    return ExitStatusOf(InternalErrorNumber);
}

std::string RunTimeErrorReport() {
    const ErrorState& st = State();
    if (st.runTimeError == 0) return {};
    if (!st.internalError.empty())
        return "Laufzeitfehler " + std::to_string(st.runTimeError) + ": interner Fehler (" +
               st.internalError + ")";
    std::string line = "Laufzeitfehler " + std::to_string(st.runTimeError) + ": E/A-Fehler (" +
                       DosErrorText(st.runTimeError) + ")";
    if (!st.runTimeWhere.empty()) line += " bei " + st.runTimeWhere;
    return line;
}

char* AcquireTextBuffer() {
    auto& buffer = State().textBuffer;
    if (buffer.empty()) {
        if (FreeMemory() < static_cast<int64_t>(TextBufferSize)) FatalError(FatalCode::OutOfMemory);
        buffer.assign(TextBufferSize, 0);
    }
    return buffer.data();
}

void ReleaseTextBuffer() {
    State().textBuffer.clear();
    State().textBuffer.shrink_to_fit();
}

DateStamp StampDateTime() {
    const DateTime now = CurrentDateTime();
    return DateStamp{static_cast<uint16_t>(now.year), static_cast<uint16_t>(now.day),
                     static_cast<uint16_t>(now.month), static_cast<uint16_t>(now.hour),
                     static_cast<uint16_t>(now.minute)};
}

void ResetErrorState() {
    State() = ErrorState{};
}

}  // namespace hp
