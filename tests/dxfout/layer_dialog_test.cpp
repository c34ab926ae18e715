#include "dxfout/layer_dialog_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dxf_test_util.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace hp {
namespace {

constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanEnd = 0x4F,
                  kScanDown = 0x50, kScanPgDn = 0x51;
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kBarAttr = 0x5E;  // ListBarAttr of the colour scheme
constexpr int kFirstListRow = 9;    // screen row of window row 2

// Every test runs in a fresh directory that holds no LAYERS.DEF, with TARVO unset.
class LevelAssignmentTest : public test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        for (int level = 0; level < 32; ++level)
            TheInstallInfo().SetU8(InstallInfo::LevelColours + static_cast<size_t>(level),
                                   static_cast<uint8_t>(level + 10));
    }

    // The text of list row i (0..11) of a dialog shot, from "Ebene" on, blanks trimmed.
    static std::string RowText(const ScreenShot& shot, int i) {
        std::string t = Cp437ToUtf8(shot.RowText(kFirstListRow + i).substr(3, 72));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    static int HighlightedRow(const ScreenShot& shot) {
        int found = -1;
        for (int i = 0; i < 12; ++i)
            if (shot.AttrAt(4, kFirstListRow + i) == kBarAttr) found = found < 0 ? i : -2;
        return found;
    }
    // A list row as the dialog shows it.
    static std::string Row(char letter, const std::string& lineType, const std::string& name,
                           int colour) {
        std::string row = "Ebene " + std::string(1, letter) + " " + lineType;
        row.resize(30, ' ');
        row += ": Layer " + name;
        row.resize(54, ' ');
        return row + "Farbcode " + std::to_string(colour);
    }
    static LevelUsage SolidAtPositions(int count) {
        LevelUsage u;
        for (int p = 1; p <= count; ++p) u.Add(LevelAtPosition(p), 0);
        return u;
    }
    std::string LayersDef() const { return dir.File("LAYERS.DEF"); }
    static std::string TableBytes() {
        return std::string(reinterpret_cast<const char*>(Levels().bytes.data()),
                           LevelAssignmentSize);
    }
};

TEST_F(LevelAssignmentTest, DefaultsListLevelZeroAsEightBetweenSevenAndA) {
    InitLevelAssignment();
    EXPECT_EQ(Levels().Name(0, 0), "8");
    EXPECT_EQ(Levels().Name(0, 1), "8-S");
    EXPECT_EQ(Levels().Name(0, 2), "8-P");
    EXPECT_EQ(Levels().Name(9, 1), "B-S");
    EXPECT_EQ(Levels().Name(31, 2), "X-P");
    EXPECT_EQ(Levels().Colour(0, 2), 10);
    EXPECT_EQ(Levels().Colour(9, 0), 19);

    LevelUsage usage;
    usage.Add(8, 0);  // "A"
    usage.Add(0, 1);  // "8", dashed
    usage.Add(7, 0);
    usage.Add(0, 0);
    vc->Key(key::Esc);
    LevelAssignmentDialog(usage);
    ASSERT_EQ(vc->Shots().size(), 1u);
    const ScreenShot& shot = vc->Shots()[0];
    EXPECT_EQ(Cp437ToUtf8(shot.RowText(8).substr(11, 16)), " Layer-Belegung ");
    EXPECT_EQ(Cp437ToUtf8(shot.RowText(21).substr(11, 53)),
              " Cursortasten: blättern  <Ret>: Ändern   <ESC>: Ende ");
    const std::vector<std::string> expected = {
        Row('7', ", durchgezogen", "7", 17), Row('8', ", durchgezogen", "8", 10),
        Row('8', ", gestrichelt", "8-S", 10), Row('A', ", durchgezogen", "A", 18), ""};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(RowText(shot, static_cast<int>(i)), expected[i]) << "row " << i;
    EXPECT_EQ(HighlightedRow(shot), 0);
    EXPECT_TRUE(Levels().InUse(0, 1));
    EXPECT_FALSE(Levels().InUse(0, 2));
    EXPECT_EQ(TheScreen().RowText(9), std::string(80, ' ')) << "the window is closed";
    EXPECT_FALSE(test::Exists(LayersDef())) << "nothing edited, nothing asked, nothing saved";
}

TEST_F(LevelAssignmentTest, NoRowsShowsTheEmptyListText) {
    InitLevelAssignment();
    vc->Key(key::Enter);  // nothing to edit
    vc->Key(key::Esc);
    LevelAssignmentDialog(LevelUsage{});
    ASSERT_EQ(vc->Shots().size(), 2u);
    EXPECT_EQ(Cp437ToUtf8(vc->Shots()[1].RowText(12).substr(19, 23)), "Keine Einträge gefunden");
    EXPECT_EQ(HighlightedRow(vc->Shots()[1]), -1);
}

// Without memory for the list window the dialog ends at once; the in-use flags are set
// all the same, so the layer table of the export is complete.
TEST_F(LevelAssignmentTest, NoMemoryForTheListShowsNothing) {
    InitLevelAssignment();
    LevelUsage usage;
    usage.Add(3, 2);
    SetMemoryBudget(2000);  // the list window needs 75 x 15 cells of 2 bytes
    LevelAssignmentDialog(usage);
    SetMemoryBudget(-1);
    EXPECT_TRUE(vc->Shots().empty());
    EXPECT_TRUE(Levels().InUse(3, 2));
    EXPECT_FALSE(Levels().InUse(3, 0));
    EXPECT_EQ(TheScreen().RowText(9), std::string(80, ' '));
}

TEST_F(LevelAssignmentTest, SaveReplacesTheFileAndReportsAFailure) {
    InitLevelAssignment();
    Levels().SetName(3, 2, "ACHSE");
    dir.Write("LAYERS.DEF", "old");
    SaveLevelAssignment();
    EXPECT_EQ(test::ReadFile(LayersDef()), TableBytes());

    // A failing write leaves the saved file as it was, says so, and the edit stays.
    Levels().SetName(3, 2, "NEU");
    InjectFault(FileOp::Write, "LAYERS.DEF", 101);
    vc->Key(' ');
    SaveLevelAssignment();
    ClearFaults();
    ASSERT_EQ(vc->Shots().size(), 1u);
    const std::string box = vc->Shots()[0].Text();
    EXPECT_NE(box.find("Layerzuordnung nicht abgespeichert - <Esc>"), std::string::npos) << box;
    EXPECT_NE(box.find(" Fehler: "), std::string::npos) << box;
    EXPECT_EQ(Levels().Name(3, 2), "NEU");
    ResetLevelAssignment();
    InitLevelAssignment();
    EXPECT_EQ(Levels().Name(3, 2), "ACHSE");
    std::vector<DirEntry> entries;
    ASSERT_EQ(ListDirectory(dir.Path(), "*.*", entries), 0);
    EXPECT_EQ(entries.size(), 2u) << "only .. and LAYERS.DEF; no temporary file left";
}

// Paging of the list: rows n, keys, then the first shown row and the current row.
TEST_F(LevelAssignmentTest, PagingKeepsTheCurrentRowOnThePage) {
    const struct {
        const char* what;
        int rows;
        std::vector<uint8_t> scans;
        int first, current;  // list rows, 1-based
    } cases[] = {
        {"Down to the last row of the page", 13, std::vector<uint8_t>(11, kScanDown), 1, 12},
        {"Down from row 12 scrolls by one", 13, std::vector<uint8_t>(12, kScanDown), 2, 13},
        {"End shows rows 2-13", 13, {kScanEnd}, 2, 13},
        {"Home after End", 13, {kScanEnd, kScanHome}, 1, 1},
        {"Up at the first row stays", 13, {kScanUp}, 1, 1},
        {"PgDn within the page", 30, {kScanPgDn}, 1, 12},
        {"PgDn far below scrolls by 8", 30, {kScanPgDn, kScanPgDn}, 9, 20},
        {"PgUp to the first shown row", 30, {kScanEnd, kScanPgUp}, 19, 19},
        {"PgUp above the page", 30, {kScanEnd, kScanPgUp, kScanPgUp}, 8, 8},
        {"few rows never scroll", 5, {kScanEnd, kScanPgDn}, 1, 5},
    };
    for (const auto& c : cases) {
        NewScript();
        InitLevelAssignment();
        for (uint8_t scan : c.scans) vc->Extended(scan);
        vc->Key(key::Esc);
        LevelAssignmentDialog(SolidAtPositions(c.rows));
        const ScreenShot& shot = vc->LastShot();
        const int firstLevel = LevelAtPosition(c.first);
        EXPECT_EQ(RowText(shot, 0).substr(0, 7), "Ebene " + std::string(1, LevelLetter(firstLevel)))
            << c.what;
        EXPECT_EQ(HighlightedRow(shot), c.current - c.first) << c.what;
        const int lastShown = std::min(c.first + 11, c.rows);
        EXPECT_EQ(RowText(shot, lastShown - c.first).substr(0, 7),
                  "Ebene " + std::string(1, LevelLetter(LevelAtPosition(lastShown))))
            << c.what;
    }
}

// The edit window of one row: the third row of the list is level 8 (0) solid.
class LevelEditTest : public LevelAssignmentTest {
  protected:
    void OpenThirdRow() {
        InitLevelAssignment();
        vc->Extended(kScanDown);
        vc->Extended(kScanDown);
        vc->Key(key::Enter);
    }
    void Run() {
        LevelUsage u;
        u.Add(1, 0);
        u.Add(7, 2);
        u.Add(0, 0);
        LevelAssignmentDialog(u);
    }
};

TEST_F(LevelEditTest, EscDiscardsTheChangeButStillAsksToSave) {
    OpenThirdRow();
    vc->Key(kCtrlY);
    vc->Text("wand");
    vc->Key(key::Esc);  // leaves the edit
    vc->Key(key::Esc);  // leaves the list
    vc->Key('n');       // do not save
    Run();
    const auto& shots = vc->Shots();
    ASSERT_EQ(shots.size(), 11u);
    // The edit window as it opened (the shot at the Ctrl-Y).
    const ScreenShot& edit = shots[3];
    EXPECT_EQ(Cp437ToUtf8(edit.RowText(13).substr(7, 40)),
              "┌─ Ändern Ebene 8, durchgezogen────────┐");
    EXPECT_EQ(Cp437ToUtf8(edit.RowText(14).substr(7, 40)),
              "│ Layer    :  8" + std::string(14, '_') + std::string(10, ' ') + "│");
    EXPECT_EQ(Cp437ToUtf8(edit.RowText(15).substr(7, 40)),
              "│ Farbe    :  10" + std::string(23, ' ') + "│");
    EXPECT_EQ(edit.AttrAt(22, 14), 0x1F) << "input white on blue";
    EXPECT_EQ(edit.AttrAt(10, 14), 0x71);
    EXPECT_EQ(edit.AttrAt(11, 13), 0x70);
    EXPECT_EQ(edit.cursorCol, 22);
    EXPECT_EQ(edit.cursorRow, 14);
    // The list as it is after the edit: the name is unchanged.
    EXPECT_EQ(RowText(shots[9], 2), Row('8', ", durchgezogen", "8", 10));
    EXPECT_EQ(HighlightedRow(shots[9]), 2);
    // The save question after the list was left.
    const std::string question = shots[10].Text();
    EXPECT_NE(question.find("abspeichern ?  (J/N)"), std::string::npos) << question;
    EXPECT_NE(question.find(" Layer-Zuordnung geändert: "), std::string::npos) << question;
    EXPECT_EQ(Levels().Name(0, 0), "8");
    EXPECT_FALSE(test::Exists(LayersDef()));
    EXPECT_EQ(InputExitKeys(), DefaultInputExitKeys());
}

TEST_F(LevelEditTest, NameAndColourAreTakenAndSavedOnJ) {
    OpenThirdRow();
    vc->Key(kCtrlY);
    vc->Text("wand-1");
    vc->Key(key::Enter);  // to the colour field
    vc->Key(kCtrlY);
    vc->Text("123");      // the third digit does not fit
    vc->Key(key::Enter);  // Enter on the last field completes the edit
    vc->Key(key::Esc);
    vc->Key('j');
    const int beepsBefore = vc->Beeps();
    Run();
    EXPECT_EQ(vc->Beeps() - beepsBefore, 1) << "the third digit beeps";
    EXPECT_EQ(Levels().Name(0, 0), "WAND-1");
    EXPECT_EQ(Levels().Colour(0, 0), 12);
    // The list shows the new entry (the shot at the Esc that leaves it).
    const auto& shots = vc->Shots();
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(RowText(shots[shots.size() - 2], 2), Row('8', ", durchgezogen", "WAND-1", 12));
    EXPECT_EQ(test::ReadFile(LayersDef()), TableBytes());
}

TEST_F(LevelEditTest, UnchangedEditAsksNothing) {
    OpenThirdRow();
    vc->Key(key::Enter);
    vc->Key(key::Enter);
    vc->Key(key::Esc);
    Run();
    EXPECT_TRUE(vc->ScriptDone());
    EXPECT_EQ(vc->LastShot().Text().find("abspeichern"), std::string::npos);
}

}  // namespace
}  // namespace hp
