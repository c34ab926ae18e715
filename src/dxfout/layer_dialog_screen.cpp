/*
 * Lists the pairs of level and line type that a drawing uses and edits their layer names and
 * colours directly in the shared table behind Levels(). The dialog collects the pairs as rows,
 * then loops on keys: movement keys shift the bar or the page, Enter edits the current row, Esc
 * leaves. Rows are written into the window image and then shown, while the bar is painted on the
 * screen alone, so after a redraw the bar has to be painted again. Writing the table to disk is a
 * separate last step, asked about only after an edit.
 */
#include "dxfout/layer_dialog_screen.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "drawing/records.h"  // LevelLetter, LevelAtPosition
#include "frame/config.h"
#include "platform/cp437.h"
#include "tui/help_pages.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/list_paging.h"
#include "tui/menu.h"
#include "tui/selectors.h"
#include "tui/window.h"

namespace hp {

namespace {

constexpr size_t NameCapacity = 15;

// The list window of the dialog and its paging.
constexpr int ListX = 3, ListY = 8, ListWidth = 74, ListHeight = 14;
// ListHeight less the two frame rows: 14 - 2 = 12. Change both together, or rows land on the
// bottom frame, row 14, which holds the key hints.
constexpr int ShownRows = 12;  // window rows 2-13
constexpr int PageStep = 11;
constexpr int FarScrollStep = 8;
// ListWidth without the two frame columns: 74 - 2 = 72.
constexpr int BarCells = 72;

// The window of one row's edit.
constexpr int EditOffset = 5, EditWidth = 40, EditHeight = 4;

// The leading comma lets the text follow the level letter directly in the title of the edit
// window.
std::string LineTypeText(int lineType) {
    switch (lineType) {
        case 1:
            return ", gestrichelt";
        case 2:
            return ", strichpunktiert";
        default:
            return ", durchgezogen";
    }
}

// One row of the list: a combination of level and line type that the drawing uses.
struct ListRow {
    int level;
    int lineType;
};

// The dialog's list: the rows, the current row and the first shown row (1-based).
struct LevelList {
    TextWindow& win;
    std::vector<ListRow> rows;
    int current = 1;
    int first = 1;

    int Count() const { return static_cast<int>(rows.size()); }
    // With 20 rows and first = 12 the page ends at min(23, 20) = 20. An empty list gives 0, which
    // is below first, so no row counts as shown.
    int Last() const { return std::min(first + ShownRows - 1, Count()); }
    // The first shown row lies one below the top frame: with first = 5, row 7 is at win.y + 3.
    int ScreenRowOf(int row) const { return win.y + 1 + (row - first); }
};

// The columns leave room for the longest texts: the dash-dot text fills columns 10 to 26, and a
// 15-character layer name ends at column 54, before the colour at 56.
void DrawRow(TextWindow& win, int windowRow, const ListRow& row) {
    const ColourScheme& c = Colours();
    const LevelAssignmentTable& table = Levels();
    PutWindowText(win, 2, windowRow, c.listDirAttr,
                  Cp("Ebene ") + std::string(1, LevelLetter(row.level)));
    PutWindowText(win, 10, windowRow, c.listDirAttr, LineTypeText(row.lineType));
    PutWindowText(win, 32, windowRow, c.listDirAttr, ":");
    PutWindowText(win, 34, windowRow, c.listDirAttr,
                  "Layer " + table.Name(row.level, row.lineType));
    PutWindowText(win, 56, windowRow, c.listDirAttr,
                  "Farbcode " + std::to_string(table.Colour(row.level, row.lineType)));
}

// Fills the list rows of the window image from the first shown row on.
void DrawList(LevelList& list) {
    const ColourScheme& c = Colours();
    for (int i = 0; i < ShownRows; ++i) {
        const int windowRow = 2 + i;
        // Blanked first, since this page may have fewer or shorter rows than the one before: with
        // 20 rows and first = 12 the last three stay empty.
        PutWindowText(list.win, 2, windowRow, c.listFileAttr, std::string(70, ' '));
        const int row = list.first + i;
        if (row <= list.Count())
            DrawRow(list.win, windowRow, list.rows[static_cast<size_t>(row - 1)]);
    }
    if (list.Count() == 0)
        PutWindowText(list.win, 18, 5, c.listDirAttr, Cp("Keine Einträge gefunden"));
}

void PaintRow(const LevelList& list, int row, uint8_t attr) {
    if (row < list.first || row > list.Last()) return;
    PaintScreenAttr(list.win.x + 1, list.ScreenRowOf(row), attr, BarCells);
}

void ShowList(LevelList& list) {
    DrawList(list);
    RedrawWindow(list.win);
    if (list.Count() > 0) PaintRow(list, list.current, Colours().listBarAttr);
}

// Moves the current row by a key and keeps it on the page. True when the page moved.
bool MoveCurrent(LevelList& list, uint8_t k) {
    ListPaging paging{list.Count(), ShownRows, PageStep, FarScrollStep, list.current, list.first};
    const bool moved = MoveListBar(paging, k);
    list.current = paging.current;
    list.first = paging.top;
    return moved;
}

// The edit of one row: layer name and colour in a small window over the list. True when
// the user changed the name or the colour, even when the edit was left with Esc.
bool EditRow(const TextWindow& listWin, const ListRow& row) {
    const bool colour = ColourDisplay();
    const uint8_t attr = colour ? 0x71 : 0x70;
    const uint8_t titleAttr = colour ? 0x70 : 0x0F;
    LevelAssignmentTable& table = Levels();
    const std::string oldName = table.Name(row.level, row.lineType);
    const uint16_t oldColour = table.Colour(row.level, row.lineType);

    TextWindow win;
    const int x = listWin.x + EditOffset, y = listWin.y + EditOffset;
    if (InitWindow(win, x, y, EditWidth, EditHeight, attr) != WindowDone) return false;
    DrawWindowFrame(win, attr, 1);
    PutWindowText(
        win, 3, 1, titleAttr,
        Cp(" Ändern Ebene ") + std::string(1, LevelLetter(row.level)) + LineTypeText(row.lineType));
    PutWindowText(win, 3, 2, attr, "Layer    :  " + oldName);
    PutWindowText(win, 3, 3, attr, "Farbe    :  " + std::to_string(oldColour));
    std::string name = oldName;
    // Capped before the cast, since 40000 would turn negative as a signed 16-bit value.
    auto value =
        static_cast<int16_t>(std::min<uint16_t>(oldColour, std::numeric_limits<int16_t>::max()));
    uint8_t last = 0;
    {
        const WindowShown shown(win);
        if (!shown.Shown()) return false;
        const ColoursGuard keepColours;
        const CursorGuard keepCursor;
        SetTextColours(1, 7, 15, 1);
        const ExitKeysGuard exitKeys(DefaultInputExitKeys());
        // The text window is the inside of the frame, 38 by 2 cells. Input column 14 in it is
        // window column 15, right behind the 12-character labels that start at column 3.
        TheScreen().SetTextWindow(ScreenRect{x + 1, y + 1, x + EditWidth - 2, y + EditHeight - 2});

        // Field 1 is the name, field 2 the colour. StepFieldIndex moves between them by the last
        // key and ends the loop when it returns true.
        int field = 1;
        do {
            if (field == 1) {
                last = EditLine(name, static_cast<int>(NameCapacity), 14, 1, InputExitKeys(),
                                FileNameChars());
                name = UpperCaseText(name);
            } else {
                last = EditInteger(value, 2, 14, 2, 1, 255);
            }
        } while (!StepFieldIndex(field, 2, 1, last));
    }

    const auto newColour = static_cast<uint16_t>(value);
    // Both fields are stored together, whichever one the edit was left from; Esc leaves the table
    // as it was.
    if (last != key::Esc) {
        table.SetName(row.level, row.lineType, name);
        table.SetColour(row.level, row.lineType, newColour);
    }
    return name != oldName || newColour != oldColour;
}

}  // namespace

void LevelAssignmentDialog(const LevelUsage& usage) {
    HelpPage() = help_page::ExportLayers;
    // Done before the early returns below, so the flags are set even when the window cannot be
    // shown.
    MarkLevelsInUse(usage);
    LevelList list{ListWindow(), {}};
    // Rows follow the list positions, not the level numbers, and within a level the line types 0
    // to 2, which makes at most 32 x 3 = 96 rows.
    for (int position = 1; position <= 32; ++position) {
        const int level = LevelAtPosition(position);
        for (int t = 0; t < 3; ++t)
            if (usage.Has(level, t)) list.rows.push_back(ListRow{level, t});
    }
    bool edited = false;

    const ColourScheme& c = Colours();
    TextWindow& win = list.win;
    if (InitWindow(win, ListX, ListY, ListWidth, ListHeight, c.listAttr) != WindowDone) return;
    DrawWindowFrame(win, c.listAttr, 1);
    PutWindowText(win, 10, 1, c.listTitleAttr, " Layer-Belegung ");
    PutWindowText(win, 10, ListHeight, c.listTitleAttr,
                  Cp(" Cursortasten: blättern  <Ret>: Ändern   <ESC>: Ende "));
    DrawList(list);
    const WindowShown shown(win);
    if (!shown.Shown()) return;
    if (list.Count() > 0) PaintRow(list, list.current, c.listBarAttr);

    const KeySet keys{key::Up,   key::Down, key::Home,  key::End,
                      key::PgDn, key::PgUp, key::Enter, key::Esc};
    for (;;) {
        const uint8_t k = WaitKeyIn(keys);
        if (k == key::Esc) break;
        // Without rows there is no current row to edit or move, so Esc is the one key that acts.
        if (list.Count() == 0) continue;
        if (k == key::Enter) {
            if (EditRow(win, list.rows[static_cast<size_t>(list.current - 1)])) edited = true;
            ShowList(list);
            continue;
        }
        // MoveCurrent overwrites the current row, but the bar must still be taken off the old one
        // when the page stays.
        const int oldCurrent = list.current;
        if (MoveCurrent(list, k)) {
            ShowList(list);
        } else {
            PaintRow(list, oldCurrent, c.listDirAttr);
            PaintRow(list, list.current, c.listBarAttr);
        }
    }

    // The edits are already in the table, so the answer decides only whether the file is written
    // too.
    if (edited && MessageBox("abspeichern ?  (J/N)", Cp("Layer-Zuordnung geändert:"),
                             KeySet{'J', 'N'}) == 'J')
        SaveLevelAssignment();
}

void SaveLevelAssignment() {
    if (WriteLevelAssignment() != 0)
        MessageBox("Layerzuordnung nicht abgespeichert - <Esc>", "Fehler:", KeySet{key::Esc, ' '});
}

}  // namespace hp
