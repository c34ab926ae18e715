/*
 * Runs the DXF import in a text window: it asks for the file, then hands a ScreenImportQuestions
 * to RunImport, which calls back with its questions, progress and errors. The inline questions
 * start on the cursor's row and leave the cursor on a row below, so they follow each other down
 * the window; warnings and errors come as message boxes. The layer mapping opens a list window of
 * its own and changes the entries in place. Text window, colours, help page and input exit keys
 * are shared screen state, so whoever changes them for a dialog has to put them back.
 */
#include "dxfin/import_screen.h"

#include <cstdio>

#include "dxfin/base_unit.h"
#include "dxfin/generation.h"
#include "dxfin/import_texts.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/meta_items.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/help_pages.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/list_paging.h"
#include "tui/menu.h"
#include "tui/selectors.h"
#include "tui/window.h"

namespace hp {
namespace {

// The import window and its text area.
constexpr int WindowX = 5, WindowY = 5, WindowWidth = 70, WindowHeight = 17;
// The window less its frame: columns 6 to 73 and rows 6 to 20, so 68 by 15 characters. The
// assertion ties the width to the one the end line is cut to.
constexpr ScreenRect TextArea{WindowX + 1, WindowY + 1, WindowX + WindowWidth - 2,
                              WindowY + WindowHeight - 2};
static_assert(TextArea.x2 - TextArea.x1 + 1 == ImportWindowTextWidth);
// The free memory display: screen position.
constexpr int FreeMemoryX = WindowX + 24, FreeMemoryY = WindowY + 16;

// The base unit and macro origin questions.
constexpr int UnitFieldWidth = 9;
// The prompt fills 36 columns while the factor fits its 9 characters (25.4 gives " 25.40000"); the
// field follows after one blank.
constexpr int UnitFieldColumn = 38;
constexpr int AnswerColumn = 38;

// The drawing name question.
constexpr int NameFieldLength = 50;
constexpr int NameFieldColumn = 14;

Screen& Out() {
    return TheScreen();
}

// False on Esc. The line feed moves the cursor below the name, where the next question reads its
// row from WhereY.
bool AskDxfFileName(std::string& name) {
    HelpPage() = help_page::ImportFile;
    const uint8_t key = AskFileName(name, 1, 2, 40, Cp("Name der DXF-Datei :"), ".DXF");
    Out().WriteLn();
    return key != key::Esc;
}

// The list window and its page.
constexpr int ListX = 3, ListY = 8, ListWidth = 74, ListHeight = 12;
constexpr int ShownRows = 10;  // window rows 2-11
constexpr int PageStep = 9;
constexpr int FarScroll = 6;
// The inside width of the list window: 74 columns less the two of the frame.
constexpr int BarCells = 72;

// The edit window of one entry.
constexpr int EditOffset = 5, EditWidth = 35, EditHeight = 5;
constexpr int FieldColumn = 14;  // the character after "Linientyp:  " in the text window

// Line types are stored from 0 but shown from 1: a stored 1 reads "2 = gestrichelt". Values other
// than 1 and 2 read as a full line.
std::string LineTypeText(uint8_t lineType) {
    switch (lineType) {
        case 1:
            return "2 = gestrichelt";
        case 2:
            return "3 = strichpunktiert";
        default:
            return "1 = voll";
    }
}

// Fills the window's text for the current page, with entry page.top on window row 2. The selection
// bar is not part of it; the callers paint it with Highlight afterwards.
void DrawList(TextWindow& win, const ListPaging& page, LayerMapState& layers) {
    const ColourScheme& c = Colours();
    DrawWindowFrame(win, c.listAttr, 1);
    PutWindowText(win, 10, 1, c.listTitleAttr, " Layer-Zuordnung ");
    PutWindowText(win, 10, ListHeight, c.listTitleAttr,
                  Cp(" Cursortasten: blättern  <Ret>: Ändern   <ESC>: Ende "));
    // All ten rows are blanked first, as a shorter page or shorter texts would leave parts of the
    // previous ones standing.
    for (int row = 2; row <= ShownRows + 1; ++row)
        PutWindowText(win, 2, row, c.listFileAttr, std::string(70, ' '));
    for (int j = page.top; j <= page.Bottom(); ++j) {
        const LayerEntry& e = layers.Entry(j);
        const int row = j - page.top + 2;
        PutWindowText(win, 2, row, c.listDirAttr, "Layer " + e.name);
        PutWindowText(win, 24, row, c.listDirAttr, ":");
        PutWindowText(win, 26, row, c.listDirAttr,
                      std::string("Ebene ") + LevelFieldLetter(e.level));
        PutWindowText(win, 40, row, c.listDirAttr, "Linientyp ");
        PutWindowText(win, 50, row, c.listDirAttr, LineTypeText(e.lineType));
    }
    if (page.count < 1) PutWindowText(win, 18, 5, c.listDirAttr, Cp("Keine Einträge gefunden"));
    FlushKeyboard();
}

// Recolours one entry's row directly on the screen, so it has to follow ShowWindow or
// RedrawWindow. An entry outside the page is skipped, as its row would lie on the frame or beyond
// the list. With the list at row 8, the top entry is on screen row 9 and the third on row 11.
void Highlight(const TextWindow& win, const ListPaging& page, int j, uint8_t attr) {
    if (j < page.top || j > page.Bottom()) return;
    PaintScreenAttr(win.x + 1, win.y + 1 + (j - page.top), attr, BarCells);
}

uint8_t EditLevelField(uint8_t& level, int x, int y);

// Edits line type and level in a small window over the list. The fields work on a copy, which
// replaces the entry unless Esc ended the input; if the window cannot be opened or shown, the
// entry stays as it was.
void EditLayerEntry(LayerEntry& entry) {
    PushCursor();
    PushColours();
    const bool colour = ColourDisplay();
    const uint8_t attr = colour ? 113 : 112;
    const uint8_t titleAttr = colour ? 112 : 15;
    const TextWindow& list = ListWindow();
    const int x = list.x + EditOffset, y = list.y + EditOffset;
    TextWindow win;
    if (InitWindow(win, x, y, EditWidth, EditHeight, attr) != WindowDone) {
        PopColours();
        PopCursor();
        return;
    }
    // The input fields count columns and rows from inside the frame, PutWindowText from the frame
    // itself: the line type is on window row 2 but in field row 1.
    TheScreen().SetTextWindow(ScreenRect{x + 1, y + 1, x + EditWidth - 2, y + EditHeight - 2});
    DrawWindowFrame(win, attr, 1);
    PutWindowText(win, 3, 1, titleAttr, Cp(" Ändern Layer ") + entry.name + " ");
    PutWindowText(win, 3, 2, attr,
                  "Linientyp:  " + std::to_string(entry.lineType + 1) + "    (1..3)");
    PutWindowText(win, 3, 3, attr,
                  std::string("Ebene    :  ") + LevelFieldLetter(entry.level) + "    (0..8,A..X)");
    PutWindowText(win, 3, 4, attr, "Ebene 0 wird ignoriert !");
    if (ShowWindow(win) == WindowDone) {
        SetTextColours(1, 7, 15, 1);
        // RunDxfImport narrows the exit keys to Enter, PgDn and Esc for its questions. The two
        // fields here take the default set, and the saved one is put back for the questions still
        // to come.
        const KeySet savedExitKeys = InputExitKeys();
        InputExitKeys() = DefaultInputExitKeys();
        LayerEntry copy = entry;
        int field = 1;
        uint8_t last = 0;
        do {
            if (field == 1) {
                // Shown one higher than stored, and taken back by one afterwards: typing 3 stores
                // 2.
                auto lineType = static_cast<int16_t>(copy.lineType + 1);
                last = EditInteger(lineType, 1, FieldColumn, 1, 1, 3);
                copy.lineType = static_cast<uint8_t>(lineType - 1);
            } else {
                last = EditLevelField(copy.level, FieldColumn, 2);
            }
        } while (!StepFieldIndex(field, 2, 1, last));
        if (last != key::Esc) entry = copy;
        InputExitKeys() = savedExitKeys;
        HideWindow(win);
    }
    FreeWindow(win);
    PopColours();
    PopCursor();
}

// Edits a level as one character: 0 stands for IgnoredLevel, A to X for the levels, in either
// case. An emptied field keeps the old level.
uint8_t EditLevelField(uint8_t& level, int x, int y) {
    std::string text(1, LevelFieldLetter(level));
    KeySet chars;
    chars.AddRange('0', '8').AddRange('A', 'X').AddRange('a', 'x');
    const uint8_t k = EditLine(text, 1, x, y, InputExitKeys(), chars);
    if (!text.empty()) {
        const char ch = static_cast<char>(AsciiUpper(static_cast<uint8_t>(text[0])));
        level = ch == '0' ? IgnoredLevel : static_cast<uint8_t>(LevelOfLetter(ch));
    }
    Screen& s = TheScreen();
    // Written again from the level, so that a small letter appears as a capital and an emptied
    // field shows the level it kept.
    s.GotoXY(x, y);
    s.Write(std::string(1, LevelFieldLetter(level)));
    return k;
}

}  // namespace

// Opens the import window, runs the import in it and restores the screen state. The install
// settings are copied at the start and put back at the end, so changes made to them during the
// import do not outlast it.
void RunDxfImport() {
    ScreenImportQuestions ask;
    const InstallInfo savedInfo = TheInstallInfo();
    PushCursor();
    PushColours();
    const uint8_t windowAttr = ColourDisplay() ? 113 : 112;
    TextWindow win;
    InitWindow(win, WindowX, WindowY, WindowWidth, WindowHeight, windowAttr);
    Out().SetTextWindow(TextArea);
    DrawWindowFrame(win, windowAttr, 1);
    PutWindowText(win, 7, 1, ask.titleAttr, " Einlesen von DXF-Dateien ");
    PutWindowText(win, 7, 17, windowAttr, " Freier Speicher :");
    ShowWindow(win);
    // Goes straight to the screen, onto the bottom frame row, so the window must be showing
    // already. The label ends at screen column 28 and the figure starts at 29.
    ask.ShowFreeMemory(ImportFreeMemory());

    std::string name;
    // These keys also end the fields of the later questions that pass InputExitKeys(), not just
    // the file name.
    InputExitKeys() = KeySet{key::Enter, key::PgDn, key::Esc};
    SetTextColours(1, 7, 14, 1);
    if (!AskDxfFileName(name)) {
        Out().WriteLn();
        Out().WriteLn("abgebrochen");
        DelayMs(1000);
    } else if (FileExists(name)) {
        RunImport(ImportRequest{name, "", nullptr}, ask);
    }

    InputExitKeys() = DefaultInputExitKeys();
    HideWindow(win);
    FreeWindow(win);
    PopColours();
    PopCursor();
    TheInstallInfo() = savedInfo;
}

// ---- the import window's questions

bool ScreenImportQuestions::AskExplodeBlocks() {
    const int row = Out().WhereY();
    Out().GotoXY(1, row);
    Out().Write("BLOCKS zu Gruppen zerlegen :");
    HelpPage() = help_page::ExplodeBlocks;
    std::string answer = "N";
    // The key that ended the input is not looked at: Esc too answers with what the field holds,
    // and anything but J, even an empty field, means no.
    EditLine(answer, 1, 30, row, InputExitKeys(), KeySet{'J', 'N', 'j', 'n'});
    Out().GotoXY(1, row + 1);
    return UpperCaseText(answer) == "J";
}

void ScreenImportQuestions::Progress(std::string_view line) {
    Out().WriteLn(line);
}

void ScreenImportQuestions::ShowFreeMemory(int64_t bytes) {
    char text[32];
    // Fixed width, so a smaller figure covers a larger one; 655360 bytes appear as 640, and part
    // kilobytes are dropped.
    std::snprintf(text, sizeof text, "%8lld K-Byte ", static_cast<long long>(bytes / 1024));
    PutScreenText(FreeMemoryX, FreeMemoryY, titleAttr, text);
}

void ScreenImportQuestions::BeginLimits() {
    // Wipes the progress lines but leaves rows 1 and 2, then puts the title on row 4 with the
    // limits below it.
    for (int row = 3; row <= 14; ++row) {
        Out().GotoXY(1, row);
        Out().ClearToEol();
    }
    Out().GotoXY(1, 4);
    Out().WriteLn(LimitsTitleText());
}

void ScreenImportQuestions::ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) {
    Out().WriteLn(LimitsLine("Xmin", min.x, "Ymin", min.y));
    Out().WriteLn(LimitsLine("Xmax", max.x, "Ymax", max.y));
    if (threeD) Out().WriteLn(ThreeDNoticeText());
}

void ScreenImportQuestions::LineError(std::string_view message) {
    MessageBox(message, "Fehler:", KeySet{key::Esc, ' '});
}

void ScreenImportQuestions::ImportFinished(std::string_view notTakenOver) {
    Out().WriteLn();
    Out().WriteLn();
    if (!notTakenOver.empty()) Out().WriteLn(notTakenOver);
    Out().WriteLn(ConversionFinishedText() + Cp(" - Drücke irgendeine Taste"));
    WaitAnyKey();
}

void ScreenImportQuestions::NothingTakenOver(std::string_view notTakenOver) {
    Out().WriteLn();
    Out().WriteLn();
    if (!notTakenOver.empty()) Out().WriteLn(notTakenOver);
    Out().WriteLn(NothingTakenOverText());
    Out().WriteLn(Cp("Drücke irgendeine Taste"));
    WaitAnyKey();
}

// The questions on the screen, each on the cursor's row of the import window; the
// cursor is left at the start of the next row.
double ScreenImportQuestions::AskBaseUnit(const BaseUnitProposal& proposal) {
    Screen& s = TheScreen();
    const int row = s.WhereY();
    s.GotoXY(1, row);
    s.ClearToEol();
    char factorText[64];
    std::snprintf(factorText, sizeof factorText, "%9.5f", proposal.factor);
    s.Write(std::string("Basis-Einheit ( *") + factorText + ")        :");
    s.ClearToEol();
    HelpPage() = help_page::BaseUnit;
    // The field starts with the proposed unit, so leaving it unchanged accepts the proposal.
    double unit = proposal.unit;
    EditReal(unit, UnitFieldWidth, UnitFieldColumn, row, proposal.low, proposal.high);
    s.GotoXY(1, row + 1);
    return unit;
}

bool ScreenImportQuestions::AskNormaliseMacroOrigins() {
    Screen& s = TheScreen();
    const int row = s.WhereY();
    s.GotoXY(1, row);
    s.Write(Cp("Aufhängepunkte der Macros normieren: "));
    HelpPage() = help_page::MacroOrigins;
    std::string answer = "N";
    EditLine(answer, 1, AnswerColumn, row, InputExitKeys(), KeySet{'J', 'N', 'j', 'n'});
    s.GotoXY(1, row + 1);
    return UpperCaseText(answer) == "J";
}

// ---- the layer mapping

bool ScreenImportQuestions::MapLayers(LayerMapState& layers) {
    // The dialog has no way to cancel, Esc merely ends the list, so on the screen this step does
    // not stop the import.
    LayerMappingDialog(layers);
    return true;
}

// Changes made to entries take effect at once and remain when Esc closes the list. If the list
// window cannot be opened or shown, it returns with the mapping unchanged.
void LayerMappingDialog(LayerMapState& layers) {
    HelpPage() = help_page::ImportLayers;
    const int count = layers.count;
    const ColourScheme& c = Colours();
    TextWindow& win = ListWindow();
    ListPaging page;
    page.count = count;
    page.shown = ShownRows;
    page.pageStep = PageStep;
    page.farScroll = FarScroll;
    if (InitWindow(win, ListX, ListY, ListWidth, ListHeight, c.listAttr) != WindowDone) return;
    DrawList(win, page, layers);
    if (ShowWindow(win) != WindowDone) {
        FreeWindow(win);
        return;
    }
    if (count > 0) Highlight(win, page, page.current, c.listBarAttr);
    for (;;) {
        uint8_t k = 0;
        GetKey(k);
        if (k == key::Esc) break;
        // With no layers there is nothing to edit or move to, so keys other than Esc are ignored.
        if (count <= 0) continue;
        if (k == key::Enter) {
            EditLayerEntry(layers.Entry(page.current));
            // The entry's texts may have changed, and redrawing the window removes the bar, which
            // is therefore painted again.
            DrawList(win, page, layers);
            RedrawWindow(win);
            Highlight(win, page, page.current, c.listBarAttr);
            continue;
        }
        const int old = page.current;
        // True means that the page itself has changed and must be redrawn. Otherwise, if the bar
        // moved, two rows are recoloured: the old one back to the entries' colour, the new one to
        // the bar's.
        if (MoveListBar(page, k)) {
            DrawList(win, page, layers);
            RedrawWindow(win);
            Highlight(win, page, page.current, c.listBarAttr);
        } else if (page.current != old) {
            Highlight(win, page, old, c.listDirAttr);
            Highlight(win, page, page.current, c.listBarAttr);
        }
    }
    HideWindow(win);
    FreeWindow(win);
}

// ---- the generation's questions

bool ScreenImportQuestions::AskDrawingFileName(std::string& name) {
    Screen& s = TheScreen();
    const int row = s.WhereY();
    s.GotoXY(1, row);
    s.ClearToEol();
    s.WriteLn("Erzeugung der Zeichnungs-Datei");
    s.Write("Dateiname: ");
    HelpPage() = help_page::ImportDrawingName;
    // This field has its own exit keys, with PgUp added; it accepts the name just as Enter does.
    // The name is edited in place, so the caller must go by the result, not by the text.
    const uint8_t k =
        EditLine(name, NameFieldLength, NameFieldColumn, row + 1,
                 KeySet{key::Enter, key::PgDn, key::PgUp, key::Esc}, FileNameChars() | PathChars());
    s.GotoXY(1, row + 1);  // on the field's row, as the input leaves it
    return k != key::Esc;
}

bool ScreenImportQuestions::AskOverwriteDrawing(std::string_view) {
    return MessageBox(Cp("Datei existiert schon, überschreiben <J/N> ?"),
                      "Warnung:", KeySet{'J', 'N'}) == 'J';
}

bool ScreenImportQuestions::AskOverwriteLibraryDir(std::string_view baseName) {
    // Esc counts as no here, whereas the question about the drawing file offers just J and N.
    return MessageBox("Pfad " + std::string(baseName) +
                          Cp(" existiert schon, Dateien überschreiben <J/N> ?"),
                      "Warnung:", KeySet{key::Esc, 'J', 'N'}) == 'J';
}

void ScreenImportQuestions::ReportLibraryDirFailed(std::string_view dir) {
    MessageBox("Pfad " + std::string(dir) + " kann nicht angelegt werden, <Esc>",
               "Fehler:", KeySet{key::Esc, ' '});
}

bool ScreenImportQuestions::AbortAfterOpenError(int code) {
    // Only J aborts; Esc answers like N and lets the import go on.
    return MessageBox(GenerationErrorText(code) + " Abbruch <J/N>",
                      "Fehler:", KeySet{key::Esc, 'J', 'N'}) == 'J';
}

void ScreenImportQuestions::ReportDrawingNotCreated(std::string_view) {
    MessageBox("Datei kann nicht erzeugt werden  <Esc>-Taste", "Fehler:", KeySet{key::Esc});
}

void ScreenImportQuestions::ReportOutputRefused(std::string_view message) {
    MessageBox(std::string(message) + "  <Esc>", "Fehler:", KeySet{key::Esc, ' '});
}

void ScreenImportQuestions::ReportOutputAppeared(std::string_view name) {
    MessageBox(
        "Datei " + std::string(name) + Cp(" ist inzwischen entstanden, nichts überschrieben"),
        "Fehler:", KeySet{key::Esc, ' '});
}

}  // namespace hp
