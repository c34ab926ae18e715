/*
 * Fills the one shared layer map from the TABLES section of a DXF file, lets the user change it on
 * screen and answers lookups from it. ReadTablesSection empties the map, collects names and line
 * types, proposes levels and then puts the mapping question, which on screen opens the list
 * dialog. The dialog and its edit window change the entries in place, so FindLayer gives the
 * edited values afterwards. Until layers have been read, FindLayer gives level 0 and line type 0.
 */
#include "dxfin/layer_mapping.h"

#include <string>

#include "drawing/level_assignment.h"
#include "drawing/records.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/section_parser.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/list_paging.h"
#include "tui/selectors.h"
#include "tui/window.h"

namespace hp {
namespace {

// The list window and its page.
constexpr int ListX = 3, ListY = 8, ListWidth = 74, ListHeight = 12;
constexpr int ShownRows = 10;  // window rows 2-11
constexpr int PageStep = 9;
constexpr int FarScroll = 6;
// ListWidth less the two frame columns: 74 - 2.
constexpr int BarCells = 72;

// The edit window of one entry.
constexpr int EditOffset = 5, EditWidth = 35, EditHeight = 5;
// The label has 12 characters and starts in window column 3, so the field is in window column 15;
// the text window begins one column further right, which makes it 14. A label of another length
// needs another value here.
constexpr int FieldColumn = 14;  // the character after "Linientyp:  " in the text window

// Shows the number the user types, one above the stored value: 0 reads "1 = voll", 2 reads "3 =
// strichpunktiert". Values above 2 read as solid.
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

std::string Cut(std::string text, size_t capacity) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

void DrawList(TextWindow& win, const ListPaging& page) {
    const ColourScheme& c = Colours();
    DrawWindowFrame(win, c.listAttr, 1);
    PutWindowText(win, 10, 1, c.listTitleAttr, " Layer-Zuordnung ");
    PutWindowText(win, 10, ListHeight, c.listTitleAttr,
                  Cp(" Cursortasten: blättern  <Ret>: Ändern   <ESC>: Ende "));
    // The rows are blanked first, since the page drawn before may have had longer names or more
    // entries.
    for (int row = 2; row <= ShownRows + 1; ++row)
        PutWindowText(win, 2, row, c.listFileAttr, std::string(70, ' '));
    // Entry j stands in row j - top + 2: with top 11, entry 13 is in row 4. "Layer " and a name of
    // 15 characters end in column 22, before the colon in column 24.
    for (int j = page.top; j <= page.Bottom(); ++j) {
        const LayerEntry& e = LayerMap().Entry(j);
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

void Highlight(const TextWindow& win, const ListPaging& page, int j, uint8_t attr) {
    // Without this test an entry off the page would paint cells outside the list rows.
    if (j < page.top || j > page.Bottom()) return;
    PaintScreenAttr(win.x + 1, win.y + 1 + (j - page.top), attr, BarCells);
}

}  // namespace

LayerMapState& LayerMap() {
    static LayerMapState state;
    return state;
}

void ResetLayerMapping() {
    LayerMap() = LayerMapState{};
}

void ReadTablesSection() {
    LayerMapState& map = LayerMap();
    map = LayerMapState{};
    CurrentImportQuestions().Progress("LAYER-Tabellen werden analysiert");
    // State 0 is outside a table, 1 inside a table not yet known as the LAYER table, 2 inside the
    // LAYER table. ENDTAB leads back to 0 from either of the last two.
    int state = 0;
    GroupValue value;
    int16_t code = -1;
    for (;;) {
        const ValueClass cls = ReadGroup(value, code);
        // An abort leaves the map partly filled, proposes no levels and asks no mapping question.
        if (ImportAborted()) return;
        const bool text = cls == ValueClass::Text;
        // Only a text of group 0 counts as a keyword; a layer that happens to be named ENDSEC
        // comes with group 2 and ends nothing.
        const int keyword = code == 0 && text ? KeywordIndex(value.Text()) : -1;
        if (keyword == KwEndsec) break;
        switch (state) {
            case 0:
                if (keyword == KwTable) state = 1;
                break;
            case 1:
                if (keyword == KwEndtab)
                    state = 0;
                else if (code == 2 && text && KeywordIndex(value.Text()) == KwLayer)
                    state = 2;
                break;
            default:
                if (code == 0) {
                    if (keyword == KwLayer) {
                        // A layer beyond the 75th takes the last entry, whole.
                        if (map.count < MaxLayers)
                            ++map.count;
                        else
                            map.Entry(MaxLayers) = LayerEntry{};
                    } else {
                        state = 0;
                    }
                } else if (map.count > 0 && code == 2) {
                    // The count is 0 for groups between the table's name and its first LAYER
                    // record; Entry(0) would reach before the array.
                    map.Entry(map.count).name = Cut(UpperCaseText(value.Text()), LayerNameCapacity);
                } else if (map.count > 0 && code == 6) {
                    map.Entry(map.count).lineType = LineTypeOfName(value.Text());
                }
                break;
        }
    }
    if (map.count > 0) map.Entry(1).level = 1;
    // Levels are proposed only after the loop, because the lookup needs the name, which arrives in
    // a later group than the LAYER keyword that opens the entry.
    for (int n = 2; n <= map.count; ++n) map.Entry(n).level = DefaultLevelOfLayer(map.Entry(n));
    DxfImport().tablesRead = true;
    CurrentImportQuestions().MapLayers(map.count);
    RemoveSection(KwTables);
}

uint8_t DefaultLevelOfLayer(const LayerEntry& entry) {
    const LevelAssignmentTable& table = Levels();
    for (int level = 0; level < 32; ++level)
        for (int t = 0; t < 3; ++t)
            if (table.Name(level, t) == entry.name) return static_cast<uint8_t>(level);
    // No assigned name matched, so the first letter decides; an empty name passes NUL instead of
    // reading a character that is not there.
    return static_cast<uint8_t>(LevelOfLetter(entry.name.empty() ? '\0' : entry.name[0]));
}

void FindLayer(std::string_view name, uint8_t& level, uint8_t& lineType) {
    level = 0;
    lineType = 0;
    if (name.empty()) return;
    const LayerMapState& map = LayerMap();
    // The comparison is exact and the first of equal names wins. Stored names are cut to 15
    // characters, so a longer name has to be cut the same way before the call to match.
    for (int n = 0; n < map.count; ++n) {
        const LayerEntry& e = map.entries[static_cast<size_t>(n)];
        if (e.name == name) {
            level = e.level;
            lineType = e.lineType;
            return;
        }
    }
}

char LevelFieldLetter(uint8_t level) {
    return level == IgnoredLevel ? '0' : LevelLetter(level);
}

void ScreenImportQuestions::MapLayers(int count) {
    LayerMappingDialog(count);
}

// Runs the list until Esc, changing the map's entries directly, so there is no cancel for the
// whole dialog. An empty list shows its notice and reacts to Esc alone. The count must not exceed
// the entries of the map, as Entry does not check its index.
void LayerMappingDialog(int count) {
    const ColourScheme& c = Colours();
    TextWindow& win = ListWindow();
    ListPaging page;
    page.count = count;
    page.shown = ShownRows;
    page.pageStep = PageStep;
    page.farScroll = FarScroll;
    if (InitWindow(win, ListX, ListY, ListWidth, ListHeight, c.listAttr) != WindowDone) return;
    DrawList(win, page);
    if (ShowWindow(win) != WindowDone) {
        FreeWindow(win);
        return;
    }
    if (count > 0) Highlight(win, page, page.current, c.listBarAttr);
    for (;;) {
        uint8_t k = 0;
        GetKey(k);
        if (k == key::Esc) break;
        if (count <= 0) continue;
        if (k == key::Enter) {
            EditLayerEntry(LayerMap().Entry(page.current));
            DrawList(win, page);
            RedrawWindow(win);
            // The bar is painted last, straight onto the screen cells, because the redraw shows
            // the rows in their plain colours.
            Highlight(win, page, page.current, c.listBarAttr);
            continue;
        }
        const int old = page.current;
        // A true result means that the page has to be drawn anew; otherwise a changed current
        // entry only needs the old bar removed and the new one painted.
        if (MoveListBar(page, k)) {
            DrawList(win, page);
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

void EditLayerEntry(LayerEntry& entry) {
    PushCursor();
    PushColours();
    const bool colour = ColourDisplay();
    const uint8_t attr = colour ? 113 : 112;
    const uint8_t titleAttr = colour ? 112 : 15;
    const TextWindow& list = ListWindow();
    const int x = list.x + EditOffset, y = list.y + EditOffset;
    TextWindow win;
    // Both ways out of this function must undo the two pushes above, in reverse order.
    if (InitWindow(win, x, y, EditWidth, EditHeight, attr) != WindowDone) {
        PopColours();
        PopCursor();
        return;
    }
    // The inside of the frame, 33 columns by 3 rows. The input fields count from its corner, so
    // window rows 2 and 3 are field rows 1 and 2.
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
        const KeySet savedExitKeys = InputExitKeys();
        // The exit keys are shared by the input fields, so the previous set is saved and put back
        // after the loop.
        InputExitKeys() = DefaultInputExitKeys();
        // The fields work on a copy, which is what lets Esc drop the changes to both of them.
        LayerEntry copy = entry;
        int field = 1;
        uint8_t last = 0;
        do {
            if (field == 1) {
                // The user sees 1..3, the entry holds 0..2: a stored 1 is edited as 2 and goes
                // back as 1.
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

uint8_t EditLevelField(uint8_t& level, int x, int y) {
    std::string text(1, LevelFieldLetter(level));
    KeySet chars;
    // "0" stands for IgnoredLevel; 1-8 and A-X are 32 further characters, as many as there are
    // levels. Small letters are accepted and raised below.
    chars.AddRange('0', '8').AddRange('A', 'X').AddRange('a', 'x');
    const uint8_t k = EditLine(text, 1, x, y, InputExitKeys(), chars);
    // An emptied field keeps the old level, and the write below puts its letter back. The level is
    // set whatever key ended the input; undoing it after Esc is left to the caller.
    if (!text.empty()) {
        const char ch = static_cast<char>(AsciiUpper(static_cast<uint8_t>(text[0])));
        level = ch == '0' ? IgnoredLevel : static_cast<uint8_t>(LevelOfLetter(ch));
    }
    Screen& s = TheScreen();
    s.GotoXY(x, y);
    s.Write(std::string(1, LevelFieldLetter(level)));
    return k;
}

}  // namespace hp
