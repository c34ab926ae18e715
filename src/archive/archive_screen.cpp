/*
 * Shows the archive job in a framed text window and turns the user's keys into the answers
 * RunArchive needs. ArchiveDrawing fills a request from the current drawing and library, and
 * RunArchive then calls back into ArchiveScreen. Up to the confirmation each step places its lines
 * relative to where the previous one left the cursor, so the order of the calls decides the
 * layout. ConfirmCopy then fixes copyRow_, and the copy reuses the same rows for each file. Begin
 * saves the cursor and colours that End restores, so the two must be paired.
 */
#include "archive/archive_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "archive/archive_texts.h"
#include "drawing/drawing_file.h"
#include "frame/config.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/help_pages.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/menu.h"
#include "tui/selectors.h"

namespace hp {
namespace {

constexpr int WindowX = 5, WindowY = 5, WindowWidth = 70, WindowHeight = 17;
constexpr uint8_t WindowAttr = 113, TitleAttr = 112, MonochromeAttr = 112;
// The field starts right after its label: "Zeichnung  -> " and "Bibliothek -> " are both 14
// characters long, so the input begins in column 15.
constexpr int TargetFieldLength = 50, TargetFieldColumn = 15;
constexpr int NeedColumn = 14, FreeLabelColumn = 30, FreeColumn = 44, PlaceColumn = 55;
constexpr int WaitMs = 1000;

Screen& Out() {
    return TheScreen();
}

void WriteAt(int x, int y, const std::string& text) {
    Out().GotoXY(x, y);
    Out().Write(text);
}

// The characters of a target field: those of file names and paths, no wildcards.
KeySet TargetChars() {
    KeySet chars = FileNameChars() | PathChars();
    chars.Remove('*').Remove('?');
    return chars;
}

// One line of the space check. The place label stands at its column, or after a figure
// that reaches it.
void SpaceLine(int row, uint64_t need, uint64_t free, const char* place) {
    WriteAt(1, row, Cp("Nötig     : "));
    WriteAt(FreeLabelColumn, row, Cp("Verfügbar : "));
    // The division drops the remainder, so the figures are only for display: a need of 2047 bytes
    // and 1024 free bytes both show as 1K-Byte.
    WriteAt(NeedColumn, row, std::to_string(need / 1024) + "K-Byte");
    WriteAt(FreeColumn, row, std::to_string(free / 1024) + "K-Byte");
    // A free figure of four digits ends in column 53 and the label keeps column 55; with five
    // digits the cursor stands at 55 and the label moves to 56, which keeps one blank between
    // them.
    if (place) WriteAt(std::max(PlaceColumn, Out().WhereX() + 1), row, place);
}

// The target fields at row + 1 (drawing) and row + 2 (library); each field's directory
// is made when it is left. Returns the key that ended the dialog.
uint8_t ArchiveTargets(int row, ArchiveTargetPaths& targets, bool withLibrary) {
    WriteAt(1, row, "Archivierung der Zeichnung auf Laufwerk/Pfad :");
    const int fieldCount = withLibrary ? 2 : 1;
    HelpPage() = help_page::Archive;
    WriteAt(1, row + 1, "Zeichnung  -> " + targets.drawing);
    if (withLibrary) WriteAt(1, row + 2, "Bibliothek -> " + targets.library);
    const KeySet chars = TargetChars();
    int field = 1;
    for (;;) {
        // A reference into the caller's targets: what is typed stays there, even when the dialog
        // is left with Esc.
        std::string& target = field == 1 ? targets.drawing : targets.library;
        const uint8_t k = EditLine(target, TargetFieldLength, TargetFieldColumn, row + field,
                                   InputExitKeys(), chars);
        // Both paths are normalised on every pass, so the library target is in normal form even
        // when its field is not offered. It happens before EnsureDirectory, which sees the result
        // through the reference.
        targets.drawing = NormalisePath(targets.drawing);
        targets.library = NormalisePath(targets.library);
        // Leaving with Esc makes no directory.
        if (k != key::Esc && !EnsureDirectory(target)) {
            MessageBox(std::string(PathNotMadeText) + " - <Esc>", "Fehler:", KeySet{key::Esc, ' '});
            // The field index is unchanged and the key is dropped, so the same field is edited
            // again until its directory can be made or Esc is pressed.
            continue;
        }
        // A true result ends the dialog with this key; otherwise the loop goes on with the field
        // that is now current.
        if (StepFieldIndex(field, fieldCount, 1, k)) return k;
    }
}

}  // namespace

ArchiveTargetPaths ProposedTargets(const ArchiveRequest& request) {
    ArchiveTargetPaths t;
    std::string dir = ArchiveTargetArg();
    // An argument of "/" counts as no proposal. With /x/ARCHIV and a drawing GRUNDRIS the targets
    // become /x/ARCHIV and, for the macros, /x/ARCHIV/GRUNDRIS.
    if (dir != "/" && CanonicalDir(dir)) {
        t.drawing = dir + "/";
        t.library = JoinPath(t.drawing, request.drawingName);
    } else {
        t.drawing = request.drawingDir;
        t.library = JoinPath(request.drawingDir, request.drawingName);
    }
    t.drawing = NormalisePath(t.drawing);
    t.library = NormalisePath(t.library);
    return t;
}

void ArchiveDrawing() {
    ArchiveRequest request;
    request.drawingDir = DrawingDir();
    request.drawingName = DrawingName();
    request.libraryDir = LibraryDir();
    // Has to follow the other assignments, because the proposal is built from drawingDir and
    // drawingName of this request.
    request.targets = ProposedTargets(request);
    ArchiveScreen screen;
    RunArchive(request, screen);
}

// Runs outside Begin and End, so it relies on a message box alone and must not use window_.
void ArchiveScreen::NotEnoughMemory() {
    MessageBox(std::string(NotEnoughMemoryText) + " , <Esc>", "Fehler:", KeySet{key::Esc, ' '});
}

void ArchiveScreen::Begin() {
    PushCursor();
    PushColours();
    const uint8_t attr = ColourDisplay() ? WindowAttr : MonochromeAttr;
    const uint8_t titleAttr = ColourDisplay() ? TitleAttr : MonochromeAttr;
    InitWindow(window_, WindowX, WindowY, WindowWidth, WindowHeight, attr);
    // The area inside the frame, columns 6 to 73 and rows 6 to 20. Text written later stays off
    // the border.
    Out().SetTextWindow(ScreenRect{WindowX + 1, WindowY + 1, WindowX + WindowWidth - 2,
                                   WindowY + WindowHeight - 2});
    DrawWindowFrame(window_, attr, 1);
    PutWindowText(window_, 7, 1, titleAttr, " Archivierung von Zeichnungen");
    ShowWindow(window_);
    SetTextColours(1, 7, 14, 1);
}

// Undoes Begin in reverse order: the window goes first, then the colours and the cursor are popped
// in the opposite order of their pushes.
void ArchiveScreen::End() {
    HideWindow(window_);
    FreeWindow(window_);
    PopColours();
    PopCursor();
}

void ArchiveScreen::DrawingMissing(const std::string& drawingName) {
    Out().WriteLn();
    Out().Write(DrawingMissingText(drawingName));
    Out().WriteLn();
    // The job ends after this message, so without the pause End would remove the window before it
    // could be read.
    DelayMs(WaitMs);
}

void ArchiveScreen::ShowSources(const std::string& drawingPath, const std::string& libraryDir) {
    Out().GotoXY(1, 1);
    Out().Write(SourceDrawingLabel + drawingPath);
    Out().WriteLn();
    Out().Write(SourceLibraryLabel + libraryDir);
    Out().WriteLn();
}

void ArchiveScreen::ShowMacroCount(size_t count) {
    Out().Write(MacroCountLabel + std::to_string(count));
    Out().WriteLn();
}

bool ArchiveScreen::AskTargets(ArchiveTargetPaths& targets, bool withLibrary) {
    // After ShowSources and ShowMacroCount, with one row per line, the cursor is on row 4: the
    // heading goes to row 5 and the fields to rows 6 and 7.
    return ArchiveTargets(Out().WhereY() + 1, targets, withLibrary) != key::Esc;
}

void ArchiveScreen::Cancelled() {
    // Three rows down passes both field rows, even when the dialog was left from the first one.
    Out().GotoXY(1, Out().WhereY() + 3);
    Out().Write("abgebrochen");
    Out().WriteLn();
    DelayMs(WaitMs);
}

void ArchiveScreen::ShowSpace(const TargetSpace& space, bool withLibrary) {
    const int row = Out().WhereY() + 2;
    // On one file system the library figures repeat the drawing's, so a single line without a
    // place label is enough.
    const bool twoLines = !space.sameDrive && withLibrary;
    SpaceLine(row, space.need, space.free, twoLines ? "Zeichnung" : nullptr);
    if (twoLines) SpaceLine(row + 1, space.libraryNeed, space.libraryFree, "Bibliothek");
}

// Keys typed ahead are discarded by the message boxes themselves before they wait. The box
// says "any key": Enter and the other control keys go on too, not only the characters.
bool ArchiveScreen::ConfirmCopy(const CopyPlan& /*plan*/) {
    KeySet keys;
    keys.AddRange(1, 255);
    const uint8_t k =
        MessageBox(Cp("Irgendeine Taste für Weiter oder <Esc> für Ende"), "Weiter:", keys);
    // Sets the rows for the whole copy: paths here, status line below, final count below that. It
    // must run before FileStarted, since the initial value 1 would overwrite the source lines at
    // the top.
    copyRow_ = Out().WhereY() + 1;
    return k != key::Esc;
}

void ArchiveScreen::NotEnoughSpace() {
    MessageBox(std::string(NotEnoughSpaceText) + " - <Esc>-Taste",
               "Fehler:", KeySet{key::Esc, ' '});
}

void ArchiveScreen::FileStarted(const std::string& source, const std::string& target) {
    Out().GotoXY(1, copyRow_);
    Out().ClearToEol();
    Out().Write(source + " -> " + target);
    // Leaves the cursor at the start of the emptied status line, where FileNote writes without
    // positioning.
    Out().GotoXY(1, copyRow_ + 1);
    Out().ClearToEol();
}

OverwriteAnswer ArchiveScreen::AskOverwrite(const std::string&) {
    HelpPage() = help_page::ArchiveOverwrite;
    const uint8_t k = MessageBox(ArchiveOverwriteQuestion, "Warnung:", KeySet{'A', 'J', 'K', 'N'});
    // A key without an answer counts as No, which keeps the existing file. The target needs no
    // mention in the box because FileStarted already shows it.
    return OverwriteAnswerOf(static_cast<char>(k)).value_or(OverwriteAnswer::No);
}

void ArchiveScreen::FileNote(CopyNote note) {
    // Notes are appended one after another, so SourceMissing followed by CopyFailed reads
    // "Quelldatei nicht gefunden  ->Fehler beim Kopieren".
    Out().Write(Cp(CopyNoteText(note)));
}

void ArchiveScreen::Finished(int copied) {
    Out().GotoXY(1, copyRow_ + 2);
    Out().ClearToEol();
    Out().Write(CopiedText(copied) + " < irgeneine Taste >");
    // Holds the window open until the count has been seen, before End takes it away.
    WaitAnyKey();
}

}  // namespace hp
