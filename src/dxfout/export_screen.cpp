// The screen dialogs of the export (main menu entry " Schreiben von DXF-Dateien"): the
// export window, whose text area shows the questions of the target file and the progress
// lines with their dots, the message boxes, and the layer dialog.
#include "dxfout/export_screen.h"

#include <string>

#include "drawing/drawing_file.h"
#include "dxfout/export.h"
#include "dxfout/export_texts.h"
#include "dxfout/layer_dialog_screen.h"
#include "frame/config.h"
#include "frame/frame_screen.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/help_pages.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace hp {

namespace {

// The export window and its text area (the inside of the frame).
constexpr int WindowX = 5, WindowY = 5, WindowWidth = 70, WindowHeight = 17;
constexpr ScreenRect TextArea{6, 6, 73, 20};

constexpr int NameFieldLength = 50;
constexpr int NameFieldColumn = 14;

Screen& Out() {
    return TheScreen();
}

class ScreenExportQuestions final : public ExportQuestions {
  public:
    void DrawingMissing(const std::string& drawingName) override {
        Out().WriteLn(DrawingMissingText(drawingName));
        DelayMs(1000);
    }

    void HeaderUnreadable() override {
        MessageBox(std::string(HeaderUnreadableText) + " - <Esc>", "Fehler:", KeySet{key::Esc});
    }

    bool AskTargetName(std::string& name) override {
        Screen& out = Out();
        if (nameRow_ == 0) {
            // The rows of the question are taken where the cursor stands at the first ask.
            nameRow_ = out.WhereY() + 1;
            out.GotoXY(1, nameRow_ - 1);
            out.Write("Ausgabe der Zeichnung als DXF-Datei");
            out.GotoXY(1, nameRow_);
            out.Write("Dateiname :");
        }
        const KeySet exitKeys{key::Enter, key::PgDn, key::PgUp, key::Esc};
        HelpPage() = help_page::ExportName;
        const uint8_t last = EditLine(name, NameFieldLength, NameFieldColumn, nameRow_, exitKeys,
                                      FileNameChars() | PathChars());
        name = UpperCaseText(name);
        return last != key::Esc;
    }

    void TargetNameRefused() override {
        Screen& out = Out();
        out.GotoXY(1, nameRow_ + 2);
        out.ClearToEol();
        out.Write(NameRefusedText());
    }

    bool ConfirmOverwrite(const std::string& /*name*/) override {
        return MessageBox(Cp("Datei schon vorhanden, überschreiben <J/N> ?"),
                          "Warnung:", KeySet{'J', 'N'}) != 'N';
    }

    void TargetNotCreated(const std::string& /*name*/) override {
        MessageBox(std::string(NotCreatedText) + "   <Esc>-Taste",
                   "Fehler:", KeySet{key::Esc, ' '});
    }

    void TargetAppeared(const std::string& name) override {
        MessageBox("Datei " + name + Cp(" ist inzwischen entstanden, nichts überschrieben"),
                   "Fehler:", KeySet{key::Esc, ' '});
    }

    void EditLayers(const LevelUsage& usage) override { LevelAssignmentDialog(usage); }

    void MacroMissing(const std::string& macroName, const MacroFolders& searched) override {
        // The box holds one line of MessageBoxWidth characters.
        constexpr std::string_view close = " <Esc>";
        MessageBox(MacroNotFoundText(macroName, searched, MessageBoxWidth - close.size()) +
                       std::string(close),
                   "Fehler:", KeySet{key::Enter, key::Esc, ' '});
    }

    void Progress(ExportStep step) override {
        Screen& out = Out();
        const std::string text = StepText(step);
        switch (step) {
            case ExportStep::Usage:
                out.WriteLn();
                out.WriteLn(text);
                break;
            case ExportStep::Tables:
                out.WriteLn(text);
                break;
            case ExportStep::Macros:
                out.WriteLn();
                out.Write(text + " ");
                break;
            case ExportStep::Elements:
                out.WriteLn();
                out.Write(text + " .");
                break;
        }
    }

    // A dot is shown at once: the terminal otherwise sees the screen only at the next key
    // wait (its flushes are limited to about 60 a second).
    void ProgressDot() override {
        Out().Write(".");
        PresentScreen();
    }

    void Finished(bool aborted) override {
        Screen& out = Out();
        out.WriteLn();
        out.WriteLn();
        out.Write(aborted ? ReadErrorText : ConvertedText);
        out.WriteLn(Cp(" - Drücke irgendeine Taste"));
        WaitAnyKey();
    }
    // The file questions as the screen asks them.
    bool AbortAfterOpenError(int code) override { return AskAbortOnStatusLine(code); }
    int ReportDiskError(const DiskError& error) override { return ShowDiskErrorReport(error); }

  private:
    int nameRow_ = 0;  // text area row of "Dateiname :"
};

}  // namespace

void ExportDxf() {
    const ColoursGuard keepColours;
    const CursorGuard keepCursor;

    const bool colour = ColourDisplay();
    const uint8_t attr = colour ? 0x71 : 0x70;
    const uint8_t titleAttr = 0x70;
    TextWindow win;
    InitWindow(win, WindowX, WindowY, WindowWidth, WindowHeight, attr);
    DrawWindowFrame(win, attr, 1);
    PutWindowText(win, 7, 1, titleAttr, " Schreiben von DXF_dateien ");
    ExportRequest request;
    request.drawingDir = DrawingDir();
    request.drawingName = DrawingName();
    request.libraryDir = LibraryDir();
    PutWindowText(win, 2, 3, attr, "Zeichnung : " + CutPath(request.DrawingPath()));
    PutWindowText(win, 2, 4, attr, "Bibliothek: " + request.libraryDir);
    const WindowShown shown(win);

    SetTextColours(1, 7, 14, 1);
    const ExitKeysGuard exitKeys(KeySet{key::Enter, key::Esc});
    Out().SetTextWindow(TextArea);
    Out().GotoXY(1, 4);
    Out().WriteLn();

    ScreenExportQuestions questions;
    RunExport(request, questions);
}

}  // namespace hp
