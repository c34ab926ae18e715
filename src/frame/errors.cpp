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
    const char* text = nullptr;
    switch (code) {
        case 3:
            text = "Zeichensatz nicht gefunden";
            break;
        case 6:
            text = "nicht genug Speicher";
            break;
        case 9:
            text = "TRV.INF nicht gefunden";
            break;
        case 11:
            text = "TRV.FIL nicht gefunden ";
            break;
        case 12:
            text = "Programmpfad ungültig";
            break;
        case 13:
            text = "Zeichnungs-/Macro-Pfad ungültig";
            break;
        case 21:
            text = "Formatfehler in SHXUSE.TAB";
            break;
        case 22:
            text = "Lesefehler beim Lesen SHXUSE.TAB";
            break;
        case 100:
            text = "Lesefehler beim Lesen der Prolog-Datei";
            break;
        case 101:
            text = "Schreibfehler beim Erzeugen der DXF-Datei";
            break;
        case 103:
            text = "Lesefehler/Format-Fehler in Zeichbreiten-Datei";
            break;
        case 205:
            text = "Zuviele Macros in der Zeichnung >512";
            break;
        case 1000:
            return FatalErrorText().substr(0, 255);
        default:
            text = "Unbekannter Fehler";
            break;
    }
    return Cp(text);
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
    const char* text = nullptr;
    switch (code) {
        case 2:
            text = "Datei nicht gefunden";
            break;
        case 3:
            text = "Pfad  nicht gefunden";
            break;
        case 4:
            text = "zuviele offene Dateien";
            break;
        case 5:
            text = "Dateizugriff verweigert/ Directory voll";
            break;
        case 6:
            text = "Datei-Handle ungülig";
            break;
        case 12:
            text = "Dateimodus ungülig";
            break;
        case 15:
            text = "Laufwerksangabe ungülig";
            break;
        case 16:
            text = "aktuelles Verzeichnis nicht entfernbar";
            break;
        case 17:
            text = "Rename kann nicht kopieren";
            break;
        case 100:
            text = "Lesefehler";
            break;
        case 101:
            text = "Schreibfehler/Diskette voll";
            break;
        case 102:
            text = "Datei nicht zugeordnet";
            break;
        case 103:
            text = "Datei nicht offen";
            break;
        case 104:
            text = "Datei nur zum Lesen offen";
            break;
        case 105:
            text = "Datei nur zum Schreiben offen";
            break;
        case 106:
            text = "Ungültiges Zahlenformat";
            break;
        case 150:
            text = "Schreibschutz";
            break;
        case 151:
            text = "unbek. Dev.";
            break;
        case 152:
            text = "Laufwerk nicht bereit";
            break;
        case 153:
            text = "Unbek. DOS-Fkt.";
            break;
        case 154:
            text = "CRC-Fehler/ schlechte Diskette";
            break;
        case 155:
            text = "unglt. DPB";
            break;
        case 156:
            text = "Kopf-Positionierfehler";
            break;
        case 157:
            text = "unbek. Sektorformat";
            break;
        case 158:
            text = "Sektor nicht gefunden";
            break;
        default:
            text = "unbek. Disk-Fehler";
            break;
    }
    return Cp(text);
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
        if (FreeMemory() < static_cast<int64_t>(TextBufferSize)) FatalError(6);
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
