#include "frame/frame_screen.h"

#include <optional>

#include "frame/errors.h"
#include "platform/cp437.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "tui/keys.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace hp {
namespace {

void ClearStatusLine() {
    TheScreen().GotoXY(1, ScreenRows);
    TheScreen().ClearToEol();
    Beep();
}

}  // namespace

bool AskAbortOnStatusLine(int code) {
    Screen& s = TheScreen();
    // The status line is row 25 of the screen; a job with a smaller text window gets its
    // window and cursor back afterwards.
    std::optional<CursorGuard> jobWindow;
    if (s.TextWindow() != ScreenRect{}) {
        jobWindow.emplace();
        s.SetTextWindow(ScreenRect{});
    }
    ClearStatusLine();
    s.GotoXY(1, ScreenRows);
    WriteDosErrorText(code);
    return AskKey(Cp("  Abbruch (J/N) ?"), KeySet{key::Esc, 'J', 'N'}) == 'J';
}

int ShowDiskErrorReport(const DiskError& error) {
    Screen& s = TheScreen();
    s.ClearWindow();
    s.GotoXY(1, 1);
    s.WriteLn(Cp("Schwerer Disk-IO/Fehler : "));
    if (error.objectNumber != 0) s.WriteLn("Objekt-Nummer : " + std::to_string(error.objectNumber));
    s.WriteLn();
    WriteDosErrorText(error.code);
    s.WriteLn();
    s.WriteLn("Weiter : Irgendeine Taste");
    WaitAnyKey();
    return 0;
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

void ConfigExitHandler() {
    Screen& s = TheScreen();
    s.ResetTextAttr();
    s.SetTextWindow(ScreenRect{});
    s.ClearWindow();
    ReportFatalError();
    RestoreScreenAtExit();  // the normal attribute again and the cursor shape of start-up
}

}  // namespace hp
